#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "logfile/tailscan.h"

class QObject;

namespace logfile {
class TextStream;
}

// Finds the tail of a stream's file on a worker thread, so that the caller's thread goes on
// answering however long the disk takes. The workers are the program's: one thread per file
// (device and inode) at a time, which takes that file's scans in turn and is joined once it is
// done, or left to the end of the process when it is still reading then. So a file whose read
// never returns (a hung network mount) holds one thread however often it is opened again; its
// later scans wait behind the stuck one and are dropped unread once cancelled.
class BackgroundTailScan {
  public:
    using Done = std::function<void(const logfile::TailScan&)>;

    // Starts ScanTail(tailLines, kWholeLines) over the file of stream: its last tailLines
    // physical lines, each of which the view shows as one row, however long. The worker reads
    // its own duplicate of the stream's descriptor, so the stream may be closed at any time.
    // done runs on receiver's thread once the tail is found, unless this object is gone by
    // then; receiver must outlive this object.
    BackgroundTailScan(const logfile::TextStream& stream, std::uint32_t tailLines,
                       QObject* receiver, Done done);
    // Cancels the scan: done never runs after this. Does not wait for the worker, which stops
    // at its next read, or drops the scan unread when it has not started it.
    ~BackgroundTailScan();
    BackgroundTailScan(const BackgroundTailScan&) = delete;
    BackgroundTailScan& operator=(const BackgroundTailScan&) = delete;

    // How far the scan has come: the bytes read so far (a file that grows meanwhile may give
    // more than FileByteCount) and the file's size when it started.
    std::uint64_t ScannedByteCount() const;
    std::uint64_t FileByteCount() const { return m_fileByteCount; }

    // The name the workers' threads carry.
    static const char* const kThreadName;

    // What the scan and its worker share.
    struct Shared;

  private:
    std::shared_ptr<Shared> m_shared;
    std::uint64_t m_fileByteCount = 0;
};
