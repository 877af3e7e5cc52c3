#pragma once

#include <QObject>

// Tells the owner's thread that batches wait in the follower's mailbox. The signal carries
// nothing: what crosses the threads lies in the mailbox behind a mutex of ours, so every
// hand-off is one that ThreadSanitizer sees, and Qt's queued call holds no value of ours.
class BatchArrival : public QObject {
    Q_OBJECT

  signals:
    void Arrived();
};
