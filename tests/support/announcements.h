#pragma once

#include <QObject>
#include <QStringList>

// The texts the program announces to a screen reader, in order: each time a window's
// notification shows, its name. Listens from its making to its end.
class Announcements : public QObject {
  public:
    Announcements();
    QStringList said;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
