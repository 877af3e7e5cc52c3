/*
 * Lets threads sleep on a time that moves only when a test moves it. SleepUntil lists its deadline
 * and waits for the time to reach it or for a stop. Steps change the time under m_mutex and wake
 * all waiters on the one condition, which also tells a waiting test of new sleepers.
 */
#include "support/steppedclock.h"

#include <algorithm>
#include <chrono>

void SteppedClock::SleepUntil(std::int64_t deadlineMs, std::stop_token stop) const {
    std::unique_lock lock(m_mutex);
    const auto sleeper = m_sleepers.insert(m_sleepers.end(), {deadlineMs, stop});
    m_changed.notify_all();
    m_changed.wait(lock, stop, [&] { return m_nowMs.load() >= deadlineMs; });
    m_sleepers.erase(sleeper);
}

void SteppedClock::Step(std::int64_t ms) {
    {
        const std::lock_guard lock(m_mutex);
        m_nowMs.fetch_add(ms);
    }
    m_changed.notify_all();
}

std::optional<std::int64_t> SteppedClock::FirstWakeMs() const {
    std::optional<std::int64_t> first;
    for (const Sleeper& sleeper : m_sleepers) {
        if (sleeper.untilMs > m_nowMs.load() && !sleeper.stop.stop_requested()) {
            // The first deadline found is compared with itself: 500, then 300, gives 500, then
            // 300.
            first = std::min(first.value_or(sleeper.untilMs), sleeper.untilMs);
        }
    }
    return first;
}

bool SteppedClock::WaitForSleeper(std::unique_lock<std::mutex>& lock, int timeoutMs) {
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return FirstWakeMs().has_value(); });
}

bool SteppedClock::WaitForSleeper(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return WaitForSleeper(lock, timeoutMs);
}

bool SteppedClock::StepToWake(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (!WaitForSleeper(lock, timeoutMs)) return false;
    // The lock is held since the wait succeeded, so time and sleepers are unchanged.
    m_nowMs.store(*FirstWakeMs());
    lock.unlock();
    m_changed.notify_all();
    return true;
}
