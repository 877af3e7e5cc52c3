#include "tail/BackgroundScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <mutex>
#include <system_error>
#include <thread>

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

BackgroundTailScan::BackgroundTailScan(const logfile::TextStream& stream, std::uint32_t tailLines,
                                       std::size_t lineByteLimit, QObject* receiver, Done done)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->receiver = receiver;
    m_shared->done = std::move(done);
    struct stat status;
    if (::fstat(stream.Descriptor(), &status) == 0) {
        m_fileByteCount = static_cast<std::uint64_t>(status.st_size);
    }
    auto deliver = [](const std::shared_ptr<Shared>& shared, const logfile::TailScan& scan) {
        const std::lock_guard lock(shared->mutex);
        if (shared->control.cancelled) return;
        // Checked again on arrival: a cancel may come while the result waits in the queue.
        QMetaObject::invokeMethod(
            shared->receiver,
            [shared, scan] {
                if (!shared->control.cancelled) shared->done(scan);
            },
            Qt::QueuedConnection);
    };
    const int descriptor = ::fcntl(stream.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (descriptor >= 0) {
        try {
            std::thread([shared = m_shared, deliver, descriptor, tailLines, lineByteLimit] {
                const logfile::TailScan scan =
                    logfile::ScanTail(descriptor, tailLines, lineByteLimit, &shared->control);
                ::close(descriptor);
                deliver(shared, scan);
            }).detach();
            return;
        } catch (const std::system_error&) {
            ::close(descriptor);
        }
    }
    // No descriptor or thread to spare: scan here, the result arriving as the worker's would.
    deliver(m_shared,
            logfile::ScanTail(stream.Descriptor(), tailLines, lineByteLimit, &m_shared->control));
}

BackgroundTailScan::~BackgroundTailScan() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->control.cancelled = true;
}

std::uint64_t BackgroundTailScan::ScannedByteCount() const {
    return m_shared->control.scannedByteCount.load(std::memory_order_relaxed);
}
