#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace desktop {

// Turns SIGTERM, SIGINT and SIGHUP (the terminal that started the program went away) into the
// signal requested(), delivered by the event loop like any other event, so that the program can end
// in order instead of dying in the middle of its work. One instance at a time; the handlers that
// were there before come back when it goes.
class TerminationRequests : public QObject {
    Q_OBJECT

  public:
    explicit TerminationRequests(QObject* parent = nullptr);
    ~TerminationRequests() override;
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

  signals:
    void requested();

  private:
    void Drain();

    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_pNotifier = nullptr;
    struct sigaction m_oldTerm {};
    struct sigaction m_oldInt {};
    struct sigaction m_oldHup {};
};

}  // namespace desktop
