// The tail scan on several threads: each counts whole ranges of the file without knowing what
// came before them, and the ranges are then joined in order.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "logfile/linecounter.h"
#include "logfile/tailscan.h"
#include "logfile/textmode.h"

namespace logfile {

using namespace linecount;

namespace {

struct Range {
    std::uint64_t beginOffset;
    std::uint64_t endOffset;  // kNoEndOffset for the last: it reads to the file's present end
};

// What one range holds. Only the line that ends at its first line feed depends on what came
// before; every line after that one is counted in after.
struct RangeCount {
    std::uint64_t readEndOffset = 0;  // where its reading ended: at its end, or at the file's
    std::optional<std::uint64_t> firstLineFeedOffset;
    bool crBeforeFirstLineFeed = false;  // when the line feed is not the range's first byte
    // From just after the first line feed: lines and line feeds counted from 0, the start of
    // the last physical line and whether the last byte read is a CR, as in the file.
    Cursor after;
};

RangeCount CountRange(int descriptor, const Advancer& advancer, Range range, ScanControl* control) {
    ChunkReader reader(descriptor, control, range.beginOffset, range.endOffset);
    RangeCount count;
    for (;;) {
        Chunk chunk = reader.Next();
        if (chunk.byteCount == 0) break;
        if (!count.firstLineFeedOffset) {
            const void* lineFeed = std::memchr(chunk.bytes, '\n', chunk.byteCount);
            if (!lineFeed) {
                count.after.lastByteIsCr = textmode::EndsWithCr(chunk.bytes, chunk.byteCount);
                continue;
            }
            const auto headCount =
                static_cast<std::size_t>(static_cast<const unsigned char*>(lineFeed) - chunk.bytes);
            count.firstLineFeedOffset = chunk.offset + headCount;
            count.crBeforeFirstLineFeed =
                textmode::EndsCrLf(chunk.bytes, headCount, count.after.lastByteIsCr);
            count.after = Cursor{0, 0, *count.firstLineFeedOffset + 1, false};
            chunk = {chunk.bytes + headCount + 1, chunk.byteCount - headCount - 1,
                     *count.firstLineFeedOffset + 1};
        }
        advancer.Advance(chunk, count.after);
    }
    count.readEndOffset = reader.Offset();
    return count;
}

// Adds range's count to cursor, which stands at the range's start.
void Join(Cursor& cursor, const Range& range, const RangeCount& count, std::size_t lineByteLimit) {
    if (count.firstLineFeedOffset) {
        const bool crLf = *count.firstLineFeedOffset > range.beginOffset
                              ? count.crBeforeFirstLineFeed
                              : cursor.lastByteIsCr;
        cursor.lineCount +=
            textmode::PieceCount(textmode::EndedLineByteCount(
                                     *count.firstLineFeedOffset + 1 - cursor.lineStartOffset, crLf),
                                 lineByteLimit) +
            count.after.lineCount;
        cursor.lineFeedCount += 1 + count.after.lineFeedCount;
        cursor.lineStartOffset = count.after.lineStartOffset;
    }
    cursor.lastByteIsCr = count.after.lastByteIsCr;
}

}  // namespace

TailScan ScanTailInRanges(int descriptor, LineCount tail, ByteCount limit, RangePlan plan,
                          ScanControl* control) {
    const std::uint64_t tailLines = tail.Value();
    const auto lineByteLimit = static_cast<std::size_t>(limit.Value());
    const std::uint64_t rangeByteCount = plan.rangeByteCount.Value();
    struct stat status;
    const std::uint64_t fileByteCount =
        ::fstat(descriptor, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    std::vector<Range> ranges;
    for (std::uint64_t offset = 0;; offset += rangeByteCount) {
        const bool last = fileByteCount - offset <= rangeByteCount;
        ranges.push_back({offset, last ? kNoEndOffset : offset + rangeByteCount});
        if (last) break;
    }

    const Advancer advancer(lineByteLimit);
    std::vector<RangeCount> counts(ranges.size());
    // Each thread reads one stretch of neighbouring ranges, so that its reads go straight
    // through the file; a thread that is done takes a stretch nobody has started.
    const std::size_t threadCount = std::min<std::size_t>(plan.threadCount, ranges.size());
    const std::size_t stretchRangeCount = (ranges.size() + threadCount - 1) / threadCount;
    std::atomic<std::size_t> nextStretch{0};
    auto work = [&] {
        for (std::size_t stretch; (stretch = nextStretch.fetch_add(1)) < threadCount;) {
            const std::size_t end = std::min(ranges.size(), (stretch + 1) * stretchRangeCount);
            for (std::size_t index = stretch * stretchRangeCount; index < end; ++index) {
                counts[index] = CountRange(descriptor, advancer, ranges[index], control);
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t thread = 1; thread < threadCount; ++thread) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads there are take the stretches
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();

    // Joined in order up to the range in which the data ends.
    std::vector<Cursor> befores;
    Cursor cursor;
    std::uint64_t readEndOffset = 0;
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        befores.push_back(cursor);
        Join(cursor, ranges[index], counts[index], lineByteLimit);
        readEndOffset = counts[index].readEndOffset;
        if (readEndOffset < ranges[index].endOffset) break;
    }

    const DataEnd end = EndOfData(cursor, readEndOffset, lineByteLimit);
    return FindTail(
        cursor, end, tailLines, lineByteLimit, [&](std::uint64_t lineIndex, Cursor& lineCursor) {
            // The range in which the line ends: the last before which at most lineIndex end.
            std::size_t index = befores.size() - 1;
            while (befores[index].lineCount > lineIndex) --index;
            ChunkReader reader(descriptor, control, ranges[index].beginOffset,
                               ranges[index].endOffset);
            return FindLineStart(reader, advancer, befores[index], lineIndex, lineCursor);
        });
}

}  // namespace logfile
