#pragma once

#include <QObject>

namespace desktop {

// Turns SIGTERM, SIGINT and SIGHUP (the terminal that started the program went away) into the
// signal requested(), delivered by the event loop like any other event, so that the program can end
// in order instead of dying in the middle of its work. One instance at a time. The handler, once
// installed by the first instance, stays for the rest of the process: a signal that comes when
// no instance is there (the program is ending already) is dropped, so that a storm of them
// cannot kill the program half way through its end.
class TerminationRequests : public QObject {
    Q_OBJECT

  public:
    explicit TerminationRequests(QObject* parent = nullptr);

  signals:
    void requested();

  private:
    void Drain();
};

}  // namespace desktop
