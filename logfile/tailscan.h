#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "logfile/quantities.h"

namespace logfile {

// What one pass over a log found: how many lines a text stream delivers from its first byte,
// and where the tail of the last lines begins.
struct TailScan {
    LineCount lineCount;
    LineCount skippedCount;  // lines before the tail
    FileOffset tailOffset;   // where line skippedCount + 1 starts
    // Line feeds before tailOffset: the tail's first line belongs to physical line
    // LineAfter(tailLineFeedCount) of the file.
    LineCount tailLineFeedCount;
    // Bytes of that physical line before tailOffset; 0 when the tail starts a physical line.
    ByteCount tailLineByteCount;
    // The error number of a read that failed during the scan, which then found the tail of
    // what it could read; 0 when every read worked.
    int readError = 0;
};

// Shared between a scan and whoever waits for it on another thread.
struct ScanControl {
    // Set to stop the scan at its next read; what it returns then means nothing.
    std::atomic<bool> cancelled{false};
    // Bytes read so far, for showing progress.
    std::atomic<std::uint64_t> scannedByteCount{0};
    // The error number of a read that failed, 0 while none did.
    std::atomic<int> readError{0};
};

// How the file is split for a scan on several threads.
struct RangePlan {
    ByteCount rangeByteCount;  // >= 1
    unsigned threadCount;      // >= 1
};

// Reads the regular file behind descriptor from offset 0 to its present end and splits it
// into lines exactly as TextStream::ReadLine does with lines of at most lineByteLimit bytes
// (lineByteLimit >= 1). The tail is the last tailLines lines, or the
// whole file when it has no more. A large file is counted on all cores (ScanTailInRanges),
// a small one on the calling thread (ScanTailInOnePass). control, when given, can cancel the
// scan and sees its progress.
TailScan ScanTail(int descriptor, LineCount tailLines, ByteCount lineByteLimit,
                  ScanControl* control = nullptr);

// The scan on the calling thread. Reads the file once (and one chunk of it again), except
// when tailLines exceeds kOnePassTailLimit and the file has more lines than that: then a
// second pass finds the tail, so that what the scan keeps stays bounded.
TailScan ScanTailInOnePass(int descriptor, LineCount tailLines, ByteCount lineByteLimit,
                           ScanControl* control = nullptr);

// The same result, the file split into ranges of plan.rangeByteCount bytes that
// plan.threadCount threads count at once; the ranges are then joined, and the tail is found
// by reading once more the one range in which its first line ends. Reads on past the size
// the file had at the start, to its present end, like the one-pass scan.
TailScan ScanTailInRanges(int descriptor, LineCount tailLines, ByteCount lineByteLimit,
                          RangePlan plan, ScanControl* control = nullptr);

// The longest tail that one pass finds.
inline constexpr LineCount kOnePassTailLimit{1u << 20};

// The lineByteLimit under which a scan splits no line: it counts the file's physical lines, each
// up to and including its line feed, and the unfinished last one, however long they are.
inline constexpr ByteCount kWholeLines{std::numeric_limits<std::size_t>::max()};

}  // namespace logfile
