#include "platform/tailscan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kChunkByteCount = std::size_t{64} << 10;  // stays in the CPU's cache
constexpr std::size_t kBlockByteCount = 64;
constexpr unsigned char kCtrlZ = 0x1A;

std::uint64_t CeilDiv(std::uint64_t dividend, std::uint64_t divisor) {
    return dividend / divisor + (dividend % divisor != 0);
}

// A stretch of the file's data as read.
struct Chunk {
    const unsigned char* bytes;
    std::size_t byteCount;
    std::uint64_t offset;
};

// Where the pass stands: lineCount lines end before it, and the physical line it is in (the
// bytes after the last line feed so far) starts at lineStartOffset.
struct Cursor {
    std::uint64_t lineCount = 0;
    std::uint64_t lineStartOffset = 0;
    bool lastByteIsCr = false;
};

// Reads the data in chunks from offset 0 up to the end of the file or its first Ctrl-Z.
class ChunkReader {
  public:
    explicit ChunkReader(int descriptor)
        : m_descriptor(descriptor), m_buffer(kChunkByteCount + kBlockByteCount) {}

    // The next chunk; an empty one when the data has ended.
    Chunk Next() {
        if (m_dataEndOffset) return {m_buffer.data(), 0, m_offset};
        const Loaded loaded = Load(m_offset, kChunkByteCount);
        if (loaded.endsAtCtrlZ) m_dataEndOffset = m_offset + loaded.byteCount;
        const Chunk chunk{m_buffer.data(), loaded.byteCount, m_offset};
        m_offset += loaded.byteCount;
        return chunk;
    }

    // A chunk that Next gave before, read again.
    Chunk Reread(std::uint64_t offset, std::size_t byteCount) {
        return {m_buffer.data(), Load(offset, byteCount).byteCount, offset};
    }

    void Restart() {
        m_offset = 0;
        m_dataEndOffset.reset();
    }

    std::uint64_t Offset() const { return m_offset; }
    std::optional<std::uint64_t> DataEndOffset() const { return m_dataEndOffset; }

  private:
    struct Loaded {
        std::size_t byteCount;
        bool endsAtCtrlZ;
    };

    // Reads up to byteCount bytes at offset, up to a Ctrl-Z, and zeros the block after them.
    Loaded Load(std::uint64_t offset, std::size_t byteCount) {
        std::size_t gotCount = 0;
        for (;;) {
            const ssize_t got =
                ::pread(m_descriptor, m_buffer.data(), byteCount, static_cast<off_t>(offset));
            if (got >= 0) gotCount = static_cast<std::size_t>(got);
            if (got >= 0 || errno != EINTR) break;
        }
        Loaded loaded{gotCount, false};
        if (const void* ctrlZ = std::memchr(m_buffer.data(), kCtrlZ, gotCount)) {
            loaded = {static_cast<std::size_t>(static_cast<const unsigned char*>(ctrlZ) -
                                               m_buffer.data()),
                      true};
        }
        std::memset(m_buffer.data() + loaded.byteCount, 0, kBlockByteCount);
        return loaded;
    }

    int m_descriptor;
    std::vector<unsigned char> m_buffer;
    std::uint64_t m_offset = 0;
    std::optional<std::uint64_t> m_dataEndOffset;
};

// Moves cursor over the lines that end in chunk, under the stream's rules: a physical line of
// n bytes delivers n bytes, one fewer when it ends in CR LF, in lines of at most
// lineByteLimit bytes. When one of these lines has the index targetIndex, stops there and
// returns where it starts.
std::optional<std::uint64_t> AdvanceExact(const Chunk& chunk, Cursor& cursor,
                                          std::size_t lineByteLimit,
                                          std::optional<std::uint64_t> targetIndex) {
    std::size_t index = 0;
    while (const void* lineFeed = std::memchr(chunk.bytes + index, '\n', chunk.byteCount - index)) {
        const auto lineFeedIndex =
            static_cast<std::size_t>(static_cast<const unsigned char*>(lineFeed) - chunk.bytes);
        const bool crLf =
            lineFeedIndex > 0 ? chunk.bytes[lineFeedIndex - 1] == '\r' : cursor.lastByteIsCr;
        const std::uint64_t nextStartOffset = chunk.offset + lineFeedIndex + 1;
        const std::uint64_t lineCount =
            CeilDiv(nextStartOffset - cursor.lineStartOffset - crLf, lineByteLimit);
        if (targetIndex && *targetIndex - cursor.lineCount < lineCount) {
            return cursor.lineStartOffset + (*targetIndex - cursor.lineCount) * lineByteLimit;
        }
        cursor.lineCount += lineCount;
        cursor.lineStartOffset = nextStartOffset;
        index = lineFeedIndex + 1;
    }
    if (chunk.byteCount > 0) cursor.lastByteIsCr = chunk.bytes[chunk.byteCount - 1] == '\r';
    return std::nullopt;
}

struct Census {
    std::uint64_t lineFeedCount;
    std::size_t longestRunBlockCount;  // most consecutive blocks without a line feed
};

// Sum of the eight bytes of word, each at most 252.
std::uint64_t ByteSum(std::uint64_t word) {
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    const std::uint64_t pairs = (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
    return (pairs * 0x0001000100010001ull) >> 48;
}

// Counts the line feeds in blockCount blocks at bytes with the compiler's portable vectors:
// per 16 bytes, one compare and one subtraction into 16 byte-wide counters.
Census TakeCensus(const unsigned char* bytes, std::size_t blockCount) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    constexpr std::size_t kVectorsPerBlock = kBlockByteCount / sizeof(Bytes);
    // Each counter grows by at most kVectorsPerBlock a block and must stay below 256.
    constexpr std::size_t kBlocksPerSum = 255 / kVectorsPerBlock;
    Bytes lineFeeds;
    std::memset(&lineFeeds, '\n', sizeof lineFeeds);

    Census census{0, 0};
    std::size_t runBlockCount = 0;
    for (std::size_t firstBlock = 0; firstBlock < blockCount; firstBlock += kBlocksPerSum) {
        const std::size_t endBlock = std::min(blockCount, firstBlock + kBlocksPerSum);
        Bytes counters{};
        for (std::size_t block = firstBlock; block < endBlock; ++block) {
            Bytes found{};
            for (std::size_t part = 0; part < kVectorsPerBlock; ++part) {
                Bytes vector;
                std::memcpy(&vector, bytes + block * kBlockByteCount + part * sizeof vector,
                            sizeof vector);
                const auto isLineFeed = reinterpret_cast<Bytes>(vector == lineFeeds);
                counters -= isLineFeed;
                found |= isLineFeed;
            }
            std::uint64_t halves[2];
            std::memcpy(halves, &found, sizeof halves);
            runBlockCount = (halves[0] | halves[1]) != 0 ? 0 : runBlockCount + 1;
            census.longestRunBlockCount = std::max(census.longestRunBlockCount, runBlockCount);
        }
        std::uint64_t words[2];
        std::memcpy(words, &counters, sizeof words);
        census.lineFeedCount += ByteSum(words[0]) + ByteSum(words[1]);
    }
    return census;
}

// The fast way to move cursor over chunk: when every line that ends in chunk is at most
// lineByteLimit bytes long (CRs or not), each line feed ends exactly one line. A line longer
// than that holds at least shortRunBlockCount whole blocks without a line feed, so a chunk
// without such a run needs no closer look. Returns false, cursor untouched, when it may.
bool AdvanceFast(const Chunk& chunk, Cursor& cursor, std::size_t lineByteLimit,
                 std::size_t shortRunBlockCount) {
    const void* firstLineFeed = std::memchr(chunk.bytes, '\n', chunk.byteCount);
    if (firstLineFeed) {
        const auto firstIndex = static_cast<std::size_t>(
            static_cast<const unsigned char*>(firstLineFeed) - chunk.bytes);
        if (chunk.offset + firstIndex + 1 - cursor.lineStartOffset > lineByteLimit) return false;
        const Census census = TakeCensus(chunk.bytes, CeilDiv(chunk.byteCount, kBlockByteCount));
        if (census.longestRunBlockCount >= shortRunBlockCount) return false;
        const auto* lastLineFeed =
            static_cast<const unsigned char*>(::memrchr(chunk.bytes, '\n', chunk.byteCount));
        cursor.lineCount += census.lineFeedCount;
        cursor.lineStartOffset =
            chunk.offset + static_cast<std::size_t>(lastLineFeed - chunk.bytes) + 1;
    }
    cursor.lastByteIsCr = chunk.bytes[chunk.byteCount - 1] == '\r';
    return true;
}

// Moves cursor over chunk, the fast way when it may.
class Advancer {
  public:
    explicit Advancer(std::size_t lineByteLimit)
        : m_lineByteLimit(lineByteLimit),
          // A line of more than lineByteLimit bytes holds this many whole blocks at least.
          m_longRunBlockCount(lineByteLimit >= 2 * kBlockByteCount - 1
                                  ? (lineByteLimit - (kBlockByteCount - 1)) / kBlockByteCount
                                  : 0) {}

    void Advance(const Chunk& chunk, Cursor& cursor) const {
        if (m_longRunBlockCount > 0 &&
            AdvanceFast(chunk, cursor, m_lineByteLimit, m_longRunBlockCount)) {
            return;
        }
        AdvanceExact(chunk, cursor, m_lineByteLimit, std::nullopt);
    }

    std::size_t LineByteLimit() const { return m_lineByteLimit; }

  private:
    std::size_t m_lineByteLimit;
    std::size_t m_longRunBlockCount;
};

// A chunk in which lines end, with the cursor before it.
struct ChunkMark {
    std::uint64_t offset;
    std::size_t byteCount;
    Cursor before;
};

// Where line targetIndex starts, found by a second pass; endOffset when the file no longer
// has that line.
std::uint64_t FindLineStart(ChunkReader& reader, const Advancer& advancer,
                            std::uint64_t targetIndex, std::uint64_t endOffset) {
    reader.Restart();
    Cursor cursor;
    for (Chunk chunk = reader.Next(); chunk.byteCount > 0; chunk = reader.Next()) {
        Cursor before = cursor;
        advancer.Advance(chunk, cursor);
        if (cursor.lineCount > targetIndex) {
            return AdvanceExact(chunk, before, advancer.LineByteLimit(), targetIndex)
                .value_or(endOffset);
        }
    }
    return endOffset;
}

}  // namespace

TailScan ScanTail(int descriptor, std::uint32_t tailLines, std::size_t lineByteLimit) {
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    ChunkReader reader(descriptor);
    const Advancer advancer(lineByteLimit);
    // The chunks that may hold the start of the tail: those after the first mark end fewer
    // than tailLines lines.
    const bool marksHoldTail = tailLines > 0 && tailLines <= kOnePassTailLimit;
    std::deque<ChunkMark> marks;
    Cursor cursor;
    for (Chunk chunk = reader.Next(); chunk.byteCount > 0; chunk = reader.Next()) {
        const Cursor before = cursor;
        advancer.Advance(chunk, cursor);
        if (!marksHoldTail || cursor.lineCount == before.lineCount) continue;
        marks.push_back({chunk.offset, chunk.byteCount, before});
        while (marks.size() > 1 && cursor.lineCount - marks[1].before.lineCount >= tailLines) {
            marks.pop_front();
        }
    }

    // The last physical line, not ended yet. Its final CR waits for the next byte, unless
    // the Ctrl-Z that ends the data follows it.
    const std::uint64_t rawCount = reader.Offset() - cursor.lineStartOffset;
    const bool heldCr = rawCount > 0 && cursor.lastByteIsCr && !reader.DataEndOffset();
    const std::uint64_t deliveredCount = rawCount - heldCr;
    const std::uint64_t lineCount = cursor.lineCount + CeilDiv(deliveredCount, lineByteLimit);
    const std::uint64_t endOffset = cursor.lineStartOffset + deliveredCount;

    TailScan scan{lineCount, 0, 0, reader.DataEndOffset()};
    if (lineCount <= tailLines) return scan;
    const std::uint64_t skippedCount = lineCount - tailLines;
    scan.skippedCount = skippedCount;
    if (skippedCount == lineCount) {
        scan.tailOffset = endOffset;
    } else if (skippedCount >= cursor.lineCount) {
        scan.tailOffset =
            cursor.lineStartOffset + (skippedCount - cursor.lineCount) * lineByteLimit;
    } else if (marksHoldTail) {
        auto mark = std::prev(std::upper_bound(
            marks.begin(), marks.end(), skippedCount,
            [](std::uint64_t index, const ChunkMark& m) { return index < m.before.lineCount; }));
        Cursor before = mark->before;
        scan.tailOffset = AdvanceExact(reader.Reread(mark->offset, mark->byteCount), before,
                                       lineByteLimit, skippedCount)
                              .value_or(endOffset);
    } else {
        scan.tailOffset = FindLineStart(reader, advancer, skippedCount, endOffset);
    }
    return scan;
}

}  // namespace platform
