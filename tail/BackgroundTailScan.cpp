#include "tail/BackgroundTailScan.h"

#include <QObject>
#include <atomic>
#include <deque>
#include <mutex>

#include "logfile/textstream.h"
#include "tail/BatchArrival.h"
#include "tail/FileWorkers.h"

namespace {

// One answer for the owner: the open's, the tail found, or no thread.
struct Told {
    enum class Kind { Opened, Found, NoThread };
    Kind kind = Kind::Opened;
    int error = 0;                                // Opened: 0 or why the open failed; NoThread: why
    std::unique_ptr<logfile::TextStream> stream;  // Found
    logfile::TailScan scan;                       // Found

    static Told Opened(int error) { return {Kind::Opened, error, nullptr, {}}; }
    static Told Found(std::unique_ptr<logfile::TextStream> stream, const logfile::TailScan& scan) {
        return {Kind::Found, 0, std::move(stream), scan};
    }
    static Told NoThread(int error) { return {Kind::NoThread, error, nullptr, {}}; }
};

}  // namespace

// What the owner and the workers all hold; the last of them frees it.
struct BackgroundTailScan::Shared {
    logfile::ScanControl control;  // control.cancelled: the owner gave the scan up
    std::atomic<std::uint64_t> fileByteCount{0};
    Answers answers;   // called on the owner's thread only
    std::mutex mutex;  // guards what follows
    // Told when answers wait; lives on the owner's thread and is signalled only under mutex
    // while the owner wants the scan.
    BatchArrival* arrival = nullptr;
    // The answers not taken yet, oldest first. They cross the threads here, behind a mutex of
    // ours, so that ThreadSanitizer sees every hand-off; Qt's queued call carries none of them.
    std::deque<Told> told;
};

const char* const BackgroundTailScan::kThreadName = "tail scan";
const char* const BackgroundTailScan::kOpenThreadName = "log open";

namespace {

using Shared = std::shared_ptr<BackgroundTailScan::Shared>;

// Hands told to the owner and wakes it; false, told dropped, once the owner gave the scan up.
bool Tell(BackgroundTailScan::Shared& shared, Told told) {
    const std::lock_guard lock(shared.mutex);
    if (!shared.arrival) return false;
    const bool wasEmpty = shared.told.empty();
    shared.told.push_back(std::move(told));
    if (wasEmpty) emit shared.arrival->Arrived();
    return true;
}

// On the owner's thread: hands the answers over as long as the owner wants them. An answer
// may end the scan (its owner gives it up), so each is taken by itself.
void TakeAnswers(const Shared& shared) {
    for (;;) {
        Told told;
        {
            const std::lock_guard lock(shared->mutex);
            if (!shared->arrival || shared->told.empty()) return;
            told = std::move(shared->told.front());
            shared->told.pop_front();
        }
        switch (told.kind) {
            case Told::Kind::Opened:
                shared->answers.opened(told.error);
                break;
            case Told::Kind::Found:
                shared->answers.found(std::move(told.stream), told.scan);
                break;
            case Told::Kind::NoThread:
                shared->answers.noThread(told.error);
                break;
        }
    }
}

std::function<bool()> Wanted(const Shared& shared) {
    return [shared] { return !shared->control.cancelled; };
}

// A count asked for: the stream it reads stays its own until the owner takes it with the tail.
struct Count {
    Shared shared;
    std::unique_ptr<logfile::TextStream> stream;
    std::uint32_t tailLines;
};

void Run(Count& count) {
    logfile::TailScan scan =
        logfile::ScanTail(count.stream->Descriptor(), logfile::LineCount{count.tailLines},
                          logfile::kWholeLines, &count.shared->control);
    scan.readError = count.shared->control.readError.load();
    Tell(*count.shared, Told::Found(std::move(count.stream), scan));
}

// The open and the first look at the file (logfile::TextStream::Open), then the count asked of
// the file's thread.
void Open(const Shared& shared, const logfile::FilePath& path, std::uint32_t tailLines) {
    int error = 0;
    std::unique_ptr<logfile::TextStream> stream = logfile::TextStream::Open(path, &error);
    if (stream) shared->fileByteCount = stream->SeenEndOffset().Value();
    if (!Tell(*shared, Told::Opened(stream ? 0 : error)) || !stream) return;
    const filework::Lane lane = filework::FileLane(stream->Device(), stream->Inode());
    const auto count = std::make_shared<Count>(Count{shared, std::move(stream), tailLines});
    if (const int threadError = filework::Submit(
            lane, {BackgroundTailScan::kThreadName, [count] { Run(*count); }, Wanted(shared)})) {
        Tell(*shared, Told::NoThread(threadError));
    }
}

// Closes stream on its file's thread: a file system that stopped answering may hold a close
// as well.
void CloseOnItsThread(std::unique_ptr<logfile::TextStream> stream) {
    const filework::Lane lane = filework::FileLane(stream->Device(), stream->Inode());
    filework::Submit(lane, {BackgroundTailScan::kThreadName,
                            [held = std::shared_ptr<logfile::TextStream>(std::move(stream))] {},
                            [] { return true; }});
}

}  // namespace

BackgroundTailScan::BackgroundTailScan(const logfile::FilePath& path, std::uint32_t tailLines,
                                       QObject* receiver, Answers answers)
    : m_shared(std::make_shared<Shared>()), m_pArrival(std::make_unique<BatchArrival>()) {
    m_shared->answers = std::move(answers);
    m_shared->arrival = m_pArrival.get();
    QObject::connect(
        m_pArrival.get(), &BatchArrival::Arrived, receiver,
        [shared = m_shared] { TakeAnswers(shared); }, Qt::QueuedConnection);
    if (const int threadError = filework::Submit(
            filework::NameLane(path),
            {kOpenThreadName,
             [shared = m_shared, path, tailLines] { Open(shared, path, tailLines); },
             Wanted(m_shared)})) {
        // Told as a worker tells it, after this returns.
        Tell(*m_shared, Told::NoThread(threadError));
    }
}

BackgroundTailScan::~BackgroundTailScan() {
    std::deque<Told> untaken;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->control.cancelled = true;
        m_shared->arrival = nullptr;
        untaken.swap(m_shared->told);
    }
    for (Told& told : untaken) {
        if (told.stream) CloseOnItsThread(std::move(told.stream));
    }
}

std::uint64_t BackgroundTailScan::ScannedByteCount() const {
    return m_shared->control.scannedByteCount.load(std::memory_order_relaxed);
}

std::uint64_t BackgroundTailScan::FileByteCount() const { return m_shared->fileByteCount.load(); }
