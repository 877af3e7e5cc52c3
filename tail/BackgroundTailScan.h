#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "logfile/filepath.h"
#include "logfile/tailscan.h"

class BatchArrival;
class QObject;

namespace logfile {
class TextStream;
}

// Opens a log and finds its tail on the program's worker threads (tail/FileWorkers.h), so that
// the caller's thread goes on answering however long the file system takes: the open and the
// first look at the file run on the thread of the log's name, the count of its lines on the
// thread of the file. A name whose open never returns, or a file whose read never does (a hung
// network mount), holds one thread however often it is opened again; its later openings wait
// behind the stuck one and are dropped unrun once given up.
class BackgroundTailScan {
  public:
    // What the scan tells its owner, on the receiver's thread and in this order, unless the
    // scan was given up before.
    struct Answers {
        // The open answered: 0 when the log is open and its tail is looked for, else the error
        // number why it cannot be opened, as logfile::TextStream::Open gives it; nothing
        // follows then.
        std::function<void(int error)> opened;
        // The tail was found: the open stream, placed nowhere yet, and where its tail is.
        std::function<void(std::unique_ptr<logfile::TextStream> stream,
                           const logfile::TailScan& scan)>
            found;
        // No thread could be started for the open or the count: the error number why, as
        // filework::Submit gives it; nothing follows then.
        std::function<void(int error)> noThread;
    };

    // Opens path and looks for its last tailLines physical lines (ScanTail with kWholeLines),
    // each of which the view shows as one row, however long. receiver must outlive this object;
    // the folder of path must stay open while the open may run, which a hung file system can
    // make the rest of the process.
    BackgroundTailScan(const logfile::FilePath& path, std::uint32_t tailLines, QObject* receiver,
                       Answers answers);
    // Gives the scan up: no answer comes after this. Does not wait for the workers: an open
    // under way is closed again once it returns, a count stops at its next read, and what
    // waits behind them is dropped unrun.
    ~BackgroundTailScan();
    BackgroundTailScan(const BackgroundTailScan&) = delete;
    BackgroundTailScan& operator=(const BackgroundTailScan&) = delete;

    // How far the scan has come: the bytes read so far (a file that grows meanwhile may give
    // more than FileByteCount) and the file's size when it was opened (0 until then).
    std::uint64_t ScannedByteCount() const;
    std::uint64_t FileByteCount() const;

    // The names the workers' threads carry while they count, and while they open.
    static const char* const kThreadName;
    static const char* const kOpenThreadName;

    // What the scan and its workers share.
    struct Shared;

  private:
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<BatchArrival> m_pArrival;
};
