#include "tail/FollowerThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

#include "logfile/tailscan.h"
#include "tail/BatchArrival.h"
#include "tail/Clock.h"
#include "tail/FileWorkers.h"
#include "tail/LogReader.h"

namespace {

constexpr std::int64_t kTickPeriodMs = 100;

// What a batch holds in memory, near enough.
std::size_t ByteCount(const FollowBatch& batch) {
    std::size_t count = batch.items.size() * sizeof(follow::Item);
    for (const follow::Item& item : batch.items) {
        if (const auto* record = std::get_if<follow::LineRecord>(&item)) {
            count += static_cast<std::size_t>(record->text.capacity()) * sizeof(QChar);
        }
    }
    return count;
}

// Milliseconds on clock, never 0.
qint64 NowMs(const Clock& clock) { return 1 + clock.NowMs(); }

}  // namespace

struct FollowerThread::Shared {
    std::mutex mutex;
    std::condition_variable room;  // told when batches left the mailbox or following stops
    // Requested when following stops; it also ends the wait between two ticks.
    std::stop_source stop;
    const Clock* clock = nullptr;  // what the ticks are paced by and busySinceMs is read on
    // When the look or read under way began (NowMs), 0 between ticks.
    std::atomic<qint64> busySinceMs{0};
    // Messages not taken yet.
    std::optional<FilterStyle> setting;
    // The mailbox: batches read and not taken yet, oldest first, each with what it holds
    // (ByteCount), and what they hold together.
    std::deque<std::pair<FollowBatch, std::size_t>> batches;
    std::size_t batchByteCount = 0;
    // Told when the mailbox stops being empty; lives on the owner's thread and is signalled
    // only under mutex while following goes on.
    BatchArrival* arrival = nullptr;

    void DropBatches() {
        batches.clear();
        batchByteCount = 0;
        room.notify_all();
    }
};

const char* const FollowerThread::kThreadName = "follower";

namespace {

using Shared = std::shared_ptr<FollowerThread::Shared>;

void Hand(FollowerThread::Shared& shared, FollowBatch batch) {
    const std::size_t byteCount = ByteCount(batch);
    std::unique_lock lock(shared.mutex);
    shared.room.wait(lock, [&] {
        // A window that is behind holds the follower back instead of letting what was read
        // pile up without end; one batch always goes into an empty mailbox.
        return shared.stop.stop_requested() ||
               shared.batchByteCount < FollowerThread::kMailboxByteLimit;
    });
    if (shared.stop.stop_requested()) return;
    const bool wasEmpty = shared.batches.empty();
    shared.batchByteCount += byteCount;
    shared.batches.emplace_back(std::move(batch), byteCount);
    // One wake-up for whatever piles up until the owner takes the first batch.
    if (wasEmpty) emit shared.arrival->Arrived();
}

// Takes the messages that came since the last tick; false once following stopped.
bool TakeMessages(FollowerThread::Shared& shared, LogReader& reader) {
    const std::lock_guard lock(shared.mutex);
    if (shared.stop.stop_requested()) return false;
    if (shared.setting) {
        reader.SetSettings(*shared.setting);
        shared.setting.reset();
    }
    return true;
}

void Follow(const Shared& shared, LogReader& reader, const logfile::TailScan& scan) {
    shared->busySinceMs = NowMs(*shared->clock);
    reader.PlaceAtTail(scan);
    std::int64_t next = shared->clock->NowMs();
    while (TakeMessages(*shared, reader)) {
        shared->busySinceMs = NowMs(*shared->clock);
        FollowBatch batch = reader.Tick();
        shared->busySinceMs = 0;
        if (!batch.Empty()) Hand(*shared, std::move(batch));
        // A tick that took longer than the period is not made up for by ticks in a row.
        next = std::max(next + kTickPeriodMs, shared->clock->NowMs());
        shared->clock->SleepUntil(next, shared->stop.get_token());
    }
}

}  // namespace

FollowerThread::FollowerThread(std::unique_ptr<LogReader> reader, const logfile::TailScan& scan,
                               QObject* receiver, std::function<void()> arrived, const Clock& clock)
    : m_shared(std::make_shared<Shared>()), m_pArrival(std::make_unique<BatchArrival>()) {
    m_shared->clock = &clock;
    m_shared->arrival = m_pArrival.get();
    QObject::connect(m_pArrival.get(), &BatchArrival::Arrived, receiver, std::move(arrived),
                     Qt::QueuedConnection);
    const dev_t device = reader->Device();
    const ino_t inode = reader->Inode();
    std::shared_ptr<LogReader> owned(std::move(reader));
    m_startError = filework::Submit(
        filework::FileLane(device, inode),
        {kThreadName, [shared = m_shared, owned, scan] { Follow(shared, *owned, scan); },
         [shared = m_shared] { return !shared->stop.stop_requested(); }});
}

FollowerThread::~FollowerThread() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->stop.request_stop();
    m_shared->arrival = nullptr;
    m_shared->DropBatches();
}

std::optional<FollowBatch> FollowerThread::TakeBatch() {
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->batches.empty()) return std::nullopt;
    auto [batch, byteCount] = std::move(m_shared->batches.front());
    m_shared->batches.pop_front();
    m_shared->batchByteCount -= byteCount;
    m_shared->room.notify_all();
    return std::move(batch);
}

std::size_t FollowerThread::MailboxByteCount() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->batchByteCount;
}

void FollowerThread::DropBatches() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->DropBatches();
}

void FollowerThread::SetSettings(const FilterStyle& setting) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->setting = setting;
}

qint64 FollowerThread::WaitingMs() const {
    const qint64 since = m_shared->busySinceMs.load();
    return since == 0 ? 0 : NowMs(*m_shared->clock) - since;
}
