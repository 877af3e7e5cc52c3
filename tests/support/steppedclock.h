#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>

#include "tail/Clock.h"

// A clock that stands still until the test steps it, for a reader whose ticks the test drives
// or a follower whose waits it measures and whose ticks it wakes; read and slept on by any
// thread while the test steps it.
class SteppedClock final : public Clock {
  public:
    std::int64_t NowMs() const override { return m_nowMs.load(); }
    void SleepUntil(std::int64_t deadlineMs, std::stop_token stop) const override;
    // Moves the clock on by ms and wakes the threads whose sleep ends by then.
    void Step(std::int64_t ms);
    // Waits, at most timeoutMs of the system's time, until a thread sleeps on the clock: a
    // follower that has done its tick. A thread whose sleep a step has ended already, or whose
    // stop was asked for, does not count until it sleeps again. False when none came to sleep.
    bool WaitForSleeper(int timeoutMs);
    // The start of a follower's tick: waits as WaitForSleeper does, then steps the clock to the
    // moment the first sleep ends.
    bool StepToWake(int timeoutMs);

  private:
    // When the first sleep that counts for WaitForSleeper ends, if there is one; with m_mutex.
    std::optional<std::int64_t> FirstWakeMs() const;
    bool WaitForSleeper(std::unique_lock<std::mutex>& lock, int timeoutMs);

    struct Sleeper {
        std::int64_t untilMs;
        std::stop_token stop;
    };

    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;  // told when the time or the sleepers change
    mutable std::list<Sleeper> m_sleepers;
    std::atomic<std::int64_t> m_nowMs{0};  // changed under m_mutex
};
