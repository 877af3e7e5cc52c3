#pragma once

#include <cstdint>

// The time the follower's waits are measured on: a steady clock that never goes back. The
// window hands the follower the system's; a test hands in one it steps itself. Read on the
// follower's thread and on the window's at once.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed moment; only differences mean anything.
    virtual std::int64_t NowMs() const = 0;

    // The system's steady clock, for the life of the process, its end included.
    static const Clock& Steady();
};
