#pragma once

#include <cstdint>
#include <stop_token>

// The time the follower's waits are measured on and its ticks are paced by: a steady clock
// that never goes back. The window hands the follower the system's; a test hands in one it
// steps itself, which wakes the follower for each tick. Read on the follower's thread and on
// the window's at once.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed moment; only differences mean anything.
    virtual std::int64_t NowMs() const = 0;
    // Returns once the clock reads deadlineMs or later, or as soon as stop is requested.
    virtual void SleepUntil(std::int64_t deadlineMs, std::stop_token stop) const = 0;

    // The system's steady clock, for the life of the process, its end included.
    static const Clock& Steady();
};
