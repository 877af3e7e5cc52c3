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
    // Never destroyed: a follower thread left reading at the end of the process (a hung file)
    // may still look at the time while the program's statics go.
    static const SteadyClock* const clock = new SteadyClock;
    return *clock;
}
