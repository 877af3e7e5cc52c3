#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

#include "settings/SettingsData.h"
#include "tail/FollowBatch.h"

class Clock;
class LogReader;
class QObject;

namespace logfile {
struct TailScan;
}

// Follows a log on a thread of its own: places its reader at the tail found, then every
// 100 ms checks the file and reads what is new. Each batch with something to show is handed
// to deliver on the receiver's thread; nothing reaches that thread while nothing arrives.
// The thread is the file's worker (tail/FileWorkers.h): a read that never returns holds that
// one thread, and the owner never waits for it.
class FollowerThread {
  public:
    using Deliver = std::function<void(FollowBatch)>;

    // Starts following with reader from scan's tail. deliver runs on receiver's thread, never
    // after this object is gone; receiver must outlive this object. clock: what WaitingMs is
    // measured on; the thread reads it, and the thread may go on after this object while a
    // read hangs, so it must live to the end of the process, as Clock::Steady() does.
    FollowerThread(std::unique_ptr<LogReader> reader, const logfile::TailScan& scan,
                   QObject* receiver, Deliver deliver, const Clock& clock);
    // Stops following: no batch is delivered from now on. Does not wait for the thread, which
    // ends after the read under way, if any, returns.
    ~FollowerThread();
    FollowerThread(const FollowerThread&) = delete;
    FollowerThread& operator=(const FollowerThread&) = delete;

    // False when no thread could be started; nothing is followed then.
    bool Started() const { return m_bStarted; }
    // Messages, taken at the start of the next tick: the view was emptied; the colours,
    // keywords and filter for the lines read from then on.
    void ViewCleared();
    void SetSettings(const SETTINGS_DATA& setting);
    // How long the look at the file or the read under way has been waiting for the file, in
    // milliseconds on the clock; 0 between ticks.
    qint64 WaitingMs() const;

    // The name the thread carries while it follows.
    static const char* const kThreadName;

    // What the owner and the thread share; the last of them frees it.
    struct Shared;

  private:
    std::shared_ptr<Shared> m_shared;
    bool m_bStarted = false;
};
