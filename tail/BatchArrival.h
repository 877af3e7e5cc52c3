#pragma once

#include <QObject>

// Tells the owner's thread that what a worker made waits to be taken: batches in the follower's
// mailbox, the answers of an opening scan. The signal carries nothing: what crosses the threads
// lies behind a mutex of ours, so every hand-off is one that ThreadSanitizer sees, and Qt's
// queued call holds no value of ours.
class BatchArrival : public QObject {
    Q_OBJECT

  signals:
    void Arrived();
};
