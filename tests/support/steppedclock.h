#pragma once

#include <cstdint>

#include "tail/Clock.h"

// A clock that stands still until the test steps it, for a reader whose ticks the test drives.
class SteppedClock final : public Clock {
  public:
    std::int64_t NowMs() const override { return m_nowMs; }
    void Step(std::int64_t ms) { m_nowMs += ms; }

  private:
    std::int64_t m_nowMs = 0;
};
