#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "logfile/tailscan.h"

class QObject;

namespace logfile {
class TextStream;
}

// Finds the tail of a stream's file on a thread of its own, so that the caller's thread goes
// on answering however long the disk takes.
class BackgroundTailScan {
  public:
    using Done = std::function<void(const logfile::TailScan&)>;

    // Starts ScanTail(tailLines, lineByteLimit) over the file of stream. The worker reads its
    // own duplicate of the stream's descriptor, so the stream may be closed at any time. done
    // runs on receiver's thread once the tail is found, unless this object is gone by then;
    // receiver must outlive this object.
    BackgroundTailScan(const logfile::TextStream& stream, std::uint32_t tailLines,
                       std::size_t lineByteLimit, QObject* receiver, Done done);
    // Cancels the scan: done never runs after this. Does not wait for the worker, which stops
    // at its next read and then ends on its own.
    ~BackgroundTailScan();
    BackgroundTailScan(const BackgroundTailScan&) = delete;
    BackgroundTailScan& operator=(const BackgroundTailScan&) = delete;

    // How far the scan has come: the bytes read so far (a file that grows meanwhile may give
    // more than FileByteCount) and the file's size when it started.
    std::uint64_t ScannedByteCount() const;
    std::uint64_t FileByteCount() const { return m_fileByteCount; }

  private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::uint64_t m_fileByteCount = 0;
};
