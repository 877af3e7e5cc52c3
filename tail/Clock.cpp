#include "tail/Clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using Milliseconds = std::chrono::milliseconds;

class SteadyClock final : public Clock {
  public:
    std::int64_t NowMs() const override {
        return std::chrono::duration_cast<Milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void SleepUntil(std::int64_t deadlineMs, std::stop_token stop) const override {
        // A condition of its own for each sleeper: only stop wakes it before the deadline.
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        woken.wait_until(lock, stop,
                         std::chrono::steady_clock::time_point(Milliseconds(deadlineMs)),
                         [] { return false; });
    }
};

}  // namespace

const Clock& Clock::Steady() {
    // Never destroyed: a follower thread left reading at the end of the process (a hung file)
    // may still look at the time while the program's statics go.
    static const SteadyClock* const clock = new SteadyClock;
    return *clock;
}
