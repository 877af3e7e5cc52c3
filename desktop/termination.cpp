#include "desktop/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace desktop {

namespace {

// The pipe through which the handler reports a signal. Made once and open for the rest of the
// process, as the handler stays installed: a handler running on another thread then never
// writes to a descriptor that was closed, and perhaps reused for a file, under it.
int g_readFd = -1;
volatile sig_atomic_t g_signalFd = -1;

extern "C" void OnSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // The pipe does not block; when it is full a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t written = write(g_signalFd, &byte, 1);
    errno = savedErrno;
}

bool InstallHandler() {
    // A write to a pipe whose reader has gone (standard error read by a program that ended)
    // fails with EPIPE instead of killing the program, so that its end stays in order.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        return false;
    }
    g_readFd = fds[0];
    g_signalFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    return true;
}

// Reads what the pipe holds; true when a signal came since the last call.
bool TakeSignals() {
    char bytes[64];
    bool any = false;
    while (read(g_readFd, bytes, sizeof bytes) > 0) {
        any = true;
    }
    return any;
}

bool Installed() {
    static const bool installed = InstallHandler();
    return installed;
}

}  // namespace

void CatchTerminationSignals() { Installed(); }

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
    static bool first = true;
    if (!Installed()) {
        return;
    }
    // A signal that came while no instance listened after the first was meant for an end that
    // is over.
    if (!first) {
        TakeSignals();
    }
    first = false;
    auto* notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationRequests::Drain);
}

void TerminationRequests::Drain() {
    if (TakeSignals()) {
        emit requested();
    }
}

}  // namespace desktop
