#pragma once

#include <QObject>

namespace desktop {

// Catches SIGTERM, SIGINT and SIGHUP from now on for the rest of the process, so that none of
// them can kill it; what came is kept for the first TerminationRequests. Ignores SIGPIPE, so
// that a write to a standard error nobody reads any more fails instead of ending the
// program. Safe to call again. Needs no application object: the program calls it first of all.
void CatchTerminationSignals();

// Turns SIGTERM, SIGINT and SIGHUP (the terminal that started the program went away) into the
// signal requested(), delivered by the event loop like any other event, so that the program can end
// in order instead of dying in the middle of its work. One instance at a time. The handler
// (CatchTerminationSignals, at the latest when the first instance is made) stays for the rest
// of the process. A signal that came before the first instance was made belongs to the start
// of the program and is delivered by it; one that comes when no instance is there after one
// was gone (the program is ending already) is dropped, so that a storm of them cannot kill the
// program half way through its end.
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
