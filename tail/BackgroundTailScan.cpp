#include "tail/BackgroundTailScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <mutex>

#include "logfile/textstream.h"
#include "tail/FileWorkers.h"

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

// Scans the file at descriptor as ScanTail does, with the error of a read that failed.
logfile::TailScan Scan(int descriptor, const Job& job) {
    logfile::TailScan scan = logfile::ScanTail(descriptor, logfile::LineCount{job.tailLines},
                                               logfile::kWholeLines, &job.shared->control);
    scan.readError = job.shared->control.readError.load();
    return scan;
}

void Run(const Job& job) {
    const logfile::TailScan scan = Scan(job.descriptor, job);
    ::close(job.descriptor);
    Deliver(job.shared, scan);
}

}  // namespace

BackgroundTailScan::BackgroundTailScan(const logfile::TextStream& stream, std::uint32_t tailLines,
                                       QObject* receiver, Done done)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->receiver = receiver;
    m_shared->done = std::move(done);
    struct stat status;
    if (::fstat(stream.Descriptor(), &status) == 0) {
        m_fileByteCount = static_cast<std::uint64_t>(status.st_size);
        const int descriptor = ::fcntl(stream.Descriptor(), F_DUPFD_CLOEXEC, 0);
        if (descriptor >= 0) {
            const Job job{m_shared, descriptor, tailLines};
            if (filework::Submit(status.st_dev, status.st_ino,
                                 {kThreadName, [job] { Run(job); },
                                  [shared = m_shared] { return !shared->control.cancelled; },
                                  [descriptor] { ::close(descriptor); }})) {
                return;
            }
            ::close(descriptor);
        }
    }
    // No descriptor or thread to spare: scan here, the result arriving as the worker's would.
    Deliver(m_shared, Scan(stream.Descriptor(), {m_shared, -1, tailLines}));
}

BackgroundTailScan::~BackgroundTailScan() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->control.cancelled = true;
}

std::uint64_t BackgroundTailScan::ScannedByteCount() const {
    return m_shared->control.scannedByteCount.load(std::memory_order_relaxed);
}
