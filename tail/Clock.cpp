#include "tail/Clock.h"

#include <chrono>

namespace {

class SteadyClock final : public Clock {
  public:
    std::int64_t NowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

const Clock& Clock::Steady() {
    static const SteadyClock clock;
    return clock;
}
