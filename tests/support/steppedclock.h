#pragma once

#include <atomic>
#include <cstdint>

#include "tail/Clock.h"

// A clock that stands still until the test steps it, for a reader whose ticks the test drives
// or a follower whose waits it measures; read on any thread while the test steps it.
class SteppedClock final : public Clock {
  public:
    std::int64_t NowMs() const override { return m_nowMs.load(); }
    void Step(std::int64_t ms) { m_nowMs.fetch_add(ms); }

  private:
    std::atomic<std::int64_t> m_nowMs{0};
};
