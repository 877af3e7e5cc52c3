#include "logfile/tailscan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <thread>

#include "logfile/linecounter.h"

namespace logfile {

using namespace linecount;

namespace {

// Below this a file is counted faster on one thread than threads are started.
constexpr std::uint64_t kRangeScanMinimum = std::uint64_t{64} << 20;
// Large enough that reads stay long, small enough that the threads end together and that the
// range read again to find the tail costs little.
constexpr std::uint64_t kRangeByteCount = std::uint64_t{8} << 20;

// A chunk in which lines end, with the cursor before it.
struct ChunkMark {
    std::uint64_t offset;
    std::size_t byteCount;
    Cursor before;
};

}  // namespace

TailScan ScanTail(int descriptor, LineCount tailLines, ByteCount lineByteLimit,
                  ScanControl* control) {
    struct stat status;
    const bool large = ::fstat(descriptor, &status) == 0 &&
                       static_cast<std::uint64_t>(status.st_size) >= kRangeScanMinimum;
    const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    if (!large || threadCount == 1) {
        return ScanTailInOnePass(descriptor, tailLines, lineByteLimit, control);
    }
    return ScanTailInRanges(descriptor, tailLines, lineByteLimit,
                            {ByteCount{kRangeByteCount}, threadCount}, control);
}

TailScan ScanTailInOnePass(int descriptor, LineCount tail, ByteCount limit, ScanControl* control) {
    const std::uint64_t tailLines = tail.Value();
    const auto lineByteLimit = static_cast<std::size_t>(limit.Value());
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    ChunkReader reader(descriptor, control);
    const Advancer advancer(lineByteLimit);
    // The chunks that may hold the start of the tail: those after the first mark end fewer
    // than tailLines lines.
    const bool marksHoldTail = tailLines > 0 && tailLines <= kOnePassTailLimit.Value();
    std::deque<ChunkMark> marks;
    Cursor cursor;
    for (;;) {
        const Cursor before = cursor;
        Chunk chunk;
        if (!Step(reader, advancer, cursor, chunk)) break;
        if (!marksHoldTail || cursor.lineCount == before.lineCount) continue;
        marks.push_back({chunk.offset, chunk.byteCount, before});
        while (marks.size() > 1 && cursor.lineCount - marks[1].before.lineCount >= tailLines) {
            marks.pop_front();
        }
    }
    const DataEnd end = EndOfData(cursor, reader.Offset(), lineByteLimit);
    return FindTail(
        cursor, end, tailLines, lineByteLimit, [&](std::uint64_t lineIndex, Cursor& lineCursor) {
            if (!marksHoldTail) {
                ChunkReader again(descriptor, control);
                return FindLineStart(again, advancer, Cursor{}, lineIndex, lineCursor);
            }
            // The last mark that starts no later than the line; usually the last.
            auto mark = marks.rbegin();
            while (mark->before.lineCount > lineIndex && std::next(mark) != marks.rend()) {
                ++mark;
            }
            lineCursor = mark->before;
            return AdvanceExact(reader.Read(mark->offset, mark->byteCount), lineCursor,
                                lineByteLimit, lineIndex);
        });
}

}  // namespace logfile
