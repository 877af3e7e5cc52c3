#include "desktop/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace desktop {

namespace {

// Where the handler reports a signal; only the handler and the one instance touch it.
volatile int g_signalFd = -1;

extern "C" void OnSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // The pipe does not block; when it is full a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t written = write(g_signalFd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    g_signalFd = m_writeFd;
    m_pNotifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &TerminationRequests::Drain);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &m_oldTerm);
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGHUP, &action, &m_oldHup);
}

TerminationRequests::~TerminationRequests() {
    if (m_readFd < 0) {
        return;
    }
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGHUP, &m_oldHup, nullptr);
    g_signalFd = -1;
    delete m_pNotifier;
    close(m_readFd);
    close(m_writeFd);
}

void TerminationRequests::Drain() {
    char bytes[64];
    while (read(m_readFd, bytes, sizeof bytes) > 0) {
    }
    emit requested();
}

}  // namespace desktop
