#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QTest>
#include <cstdio>

// While alive, what the process writes to standard error goes into a pipe (no file, so that
// a file size limit cannot stop it) and is kept.
class StandardErrorCapture {
  public:
    StandardErrorCapture() {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        QVERIFY(::pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC) == 0);
        ::dup2(m_pipe[1], STDERR_FILENO);
    }
    ~StandardErrorCapture() { Stop(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Gives standard error back; what was written to it meanwhile.
    QByteArray Stop() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            ::close(m_pipe[1]);
            m_saved = -1;
            char chunk[4096];
            ssize_t count = 0;
            while ((count = ::read(m_pipe[0], chunk, sizeof chunk)) > 0) {
                m_text.append(chunk, count);
            }
            ::close(m_pipe[0]);
        }
        return m_text;
    }

  private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    QByteArray m_text;
};
