#pragma once

#include <QObject>
#include <QStringList>

// While alive, records the texts announced to a screen reader, in order: each time the
// window's notification shows.
class Announcements : public QObject {
  public:
    Announcements();
    QStringList said;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
