#include "tail/FollowerThread.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "logfile/tailscan.h"
#include "tail/Clock.h"
#include "tail/FileWorkers.h"
#include "tail/LogReader.h"

namespace {

constexpr std::chrono::milliseconds kTickPeriod{100};

// Milliseconds on clock, never 0.
qint64 NowMs(const Clock& clock) { return 1 + clock.NowMs(); }

}  // namespace

struct FollowerThread::Shared {
    std::mutex mutex;
    std::condition_variable wake;  // told when following stops
    std::atomic<bool> stopped{false};
    const Clock* clock = nullptr;  // what busySinceMs is read on
    // When the look or read under way began (NowMs), 0 between ticks.
    std::atomic<qint64> busySinceMs{0};
    // Messages not taken yet.
    bool viewCleared = false;
    std::optional<SETTINGS_DATA> setting;
    QObject* receiver = nullptr;
    Deliver deliver;
};

const char* const FollowerThread::kThreadName = "follower";

namespace {

using Shared = std::shared_ptr<FollowerThread::Shared>;

void Hand(const Shared& shared, FollowBatch batch) {
    const std::lock_guard lock(shared->mutex);
    if (shared->stopped) return;
    // Checked again on arrival: following may stop while the batch waits in the queue.
    QMetaObject::invokeMethod(
        shared->receiver,
        [shared, batch = std::move(batch)]() mutable {
            if (!shared->stopped) shared->deliver(std::move(batch));
        },
        Qt::QueuedConnection);
}

// Takes the messages that came since the last tick; false once following stopped.
bool TakeMessages(FollowerThread::Shared& shared, LogReader& reader) {
    const std::lock_guard lock(shared.mutex);
    if (shared.stopped) return false;
    if (shared.viewCleared) {
        reader.ViewCleared();
        shared.viewCleared = false;
    }
    if (shared.setting) {
        reader.SetSettings(*shared.setting);
        shared.setting.reset();
    }
    return true;
}

void Follow(const Shared& shared, LogReader& reader, const logfile::TailScan& scan) {
    shared->busySinceMs = NowMs(*shared->clock);
    reader.PlaceAtTail(scan);
    auto next = std::chrono::steady_clock::now();
    while (TakeMessages(*shared, reader)) {
        shared->busySinceMs = NowMs(*shared->clock);
        FollowBatch batch = reader.Tick();
        shared->busySinceMs = 0;
        if (!batch.Empty()) Hand(shared, std::move(batch));
        // A tick that took longer than the period is not made up for by ticks in a row.
        next = std::max(next + kTickPeriod, std::chrono::steady_clock::now());
        std::unique_lock lock(shared->mutex);
        shared->wake.wait_until(lock, next, [&] { return shared->stopped.load(); });
    }
}

}  // namespace

FollowerThread::FollowerThread(std::unique_ptr<LogReader> reader, const logfile::TailScan& scan,
                               QObject* receiver, Deliver deliver, const Clock& clock)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->clock = &clock;
    m_shared->receiver = receiver;
    m_shared->deliver = std::move(deliver);
    const dev_t device = reader->Device();
    const ino_t inode = reader->Inode();
    std::shared_ptr<LogReader> owned(std::move(reader));
    m_bStarted = filework::Submit(
        device, inode,
        {kThreadName, [shared = m_shared, owned, scan] { Follow(shared, *owned, scan); },
         [shared = m_shared] { return !shared->stopped; }, [] {}});
}

FollowerThread::~FollowerThread() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->stopped = true;
    m_shared->wake.notify_all();
}

void FollowerThread::ViewCleared() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->viewCleared = true;
}

void FollowerThread::SetSettings(const SETTINGS_DATA& setting) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->setting = setting;
}

qint64 FollowerThread::WaitingMs() const {
    const qint64 since = m_shared->busySinceMs.load();
    return since == 0 ? 0 : NowMs(*m_shared->clock) - since;
}
