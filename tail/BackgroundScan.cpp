#include "tail/BackgroundScan.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "logfile/textstream.h"

// What the window's thread and the worker both hold; the last of them frees it.
struct BackgroundTailScan::Shared {
    logfile::ScanControl control;
    // Held while the worker hands over its result, so that a cancel either comes first (and
    // nothing is handed over) or finds the result on its way.
    std::mutex mutex;
    QObject* receiver;
    Done done;
};

const char* const BackgroundTailScan::kThreadName = "tail scan";

namespace {

using Shared = std::shared_ptr<BackgroundTailScan::Shared>;

// One scan asked for: the worker reads its own duplicate of the stream's descriptor.
struct Job {
    Shared shared;
    int descriptor;
    std::uint32_t tailLines;
    std::size_t lineByteLimit;
};

void Deliver(const Shared& shared, const logfile::TailScan& scan) {
    const std::lock_guard lock(shared->mutex);
    if (shared->control.cancelled) return;
    // Checked again on arrival: a cancel may come while the result waits in the queue.
    QMetaObject::invokeMethod(
        shared->receiver,
        [shared, scan] {
            if (!shared->control.cancelled) shared->done(scan);
        },
        Qt::QueuedConnection);
}

void Run(const Job& job) {
    const logfile::TailScan scan =
        logfile::ScanTail(job.descriptor, logfile::LineCount{job.tailLines},
                          logfile::ByteCount{job.lineByteLimit}, &job.shared->control);
    ::close(job.descriptor);
    Deliver(job.shared, scan);
}

// The scans' threads: one per file (device and inode) at a time. A read of a file that never
// answers (a hung network mount) holds its thread for ever; scans of the same file asked for
// meanwhile wait behind it instead of each taking a thread of its own, and are dropped unread
// once their owner has cancelled them. A thread that is done is joined by the next one started
// or when the program ends; one still reading then is left to the end of the process, which
// does not wait for it.
class Workers {
  public:
    static Workers& Instance() {
        static Workers workers;
        return workers;
    }

    ~Workers() {
        const std::lock_guard lock(m_state->mutex);
        JoinFinished(*m_state);
        for (auto& [file, lane] : m_state->lanes) lane.thread.detach();
        m_state->lanes.clear();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Runs job on the thread of its file, starting one when there is none. False when no
    // thread could be started; job is then the caller's again.
    bool Submit(dev_t device, ino_t inode, const Job& job) {
        const std::lock_guard lock(m_state->mutex);
        JoinFinished(*m_state);
        const FileKey file{device, inode};
        if (const auto lane = m_state->lanes.find(file); lane != m_state->lanes.end()) {
            lane->second.waiting.push_back(job);
            return true;
        }
        try {
            std::thread thread(Work, m_state, file, job);
            m_state->lanes[file].thread = std::move(thread);
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

  private:
    using FileKey = std::pair<dev_t, ino_t>;
    struct Lane {
        std::thread thread;
        std::deque<Job> waiting;
    };
    // Held by every thread too, so that a thread left reading at the end finds it still there.
    struct State {
        std::mutex mutex;
        std::map<FileKey, Lane> lanes;
        std::vector<std::thread> finished;  // threads that are done, to be joined
    };

    Workers() : m_state(std::make_shared<State>()) {}

    static void JoinFinished(State& state) {
        for (std::thread& thread : state.finished) thread.join();
        state.finished.clear();
    }

    static void Work(std::shared_ptr<State> state, FileKey file, Job job) {
        // Named, so that a thread held by a hung file shows as what it is (top -H, /proc).
        ::pthread_setname_np(::pthread_self(), BackgroundTailScan::kThreadName);
        for (;;) {
            Run(job);
            const std::lock_guard lock(state->mutex);
            const auto lane = state->lanes.find(file);
            if (lane == state->lanes.end()) return;  // left to the end of the process
            std::deque<Job>& waiting = lane->second.waiting;
            while (!waiting.empty() && waiting.front().shared->control.cancelled) {
                ::close(waiting.front().descriptor);
                waiting.pop_front();
            }
            if (waiting.empty()) {
                state->finished.push_back(std::move(lane->second.thread));
                state->lanes.erase(lane);
                return;
            }
            job = std::move(waiting.front());
            waiting.pop_front();
        }
    }

    std::shared_ptr<State> m_state;
};

}  // namespace

BackgroundTailScan::BackgroundTailScan(const logfile::TextStream& stream, std::uint32_t tailLines,
                                       std::size_t lineByteLimit, QObject* receiver, Done done)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->receiver = receiver;
    m_shared->done = std::move(done);
    struct stat status;
    if (::fstat(stream.Descriptor(), &status) == 0) {
        m_fileByteCount = static_cast<std::uint64_t>(status.st_size);
        const int descriptor = ::fcntl(stream.Descriptor(), F_DUPFD_CLOEXEC, 0);
        if (descriptor >= 0) {
            if (Workers::Instance().Submit(status.st_dev, status.st_ino,
                                           {m_shared, descriptor, tailLines, lineByteLimit})) {
                return;
            }
            ::close(descriptor);
        }
    }
    // No descriptor or thread to spare: scan here, the result arriving as the worker's would.
    Deliver(m_shared, logfile::ScanTail(stream.Descriptor(), logfile::LineCount{tailLines},
                                        logfile::ByteCount{lineByteLimit}, &m_shared->control));
}

BackgroundTailScan::~BackgroundTailScan() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->control.cancelled = true;
}

std::uint64_t BackgroundTailScan::ScannedByteCount() const {
    return m_shared->control.scannedByteCount.load(std::memory_order_relaxed);
}
