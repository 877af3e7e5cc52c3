#include "logfile/linecounter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "logfile/tailscan.h"
#include "logfile/textmode.h"

namespace logfile::linecount {

using textmode::CeilDiv;

namespace {

constexpr std::size_t kChunkByteCount = std::size_t{64} << 10;  // stays in the CPU's cache
constexpr std::size_t kBlockByteCount = 64;

struct Census {
    std::uint64_t lineFeedCount;
    bool hasQuietGroup;  // some group of blocks holds no line feed
};

// Sum of the sixteen bytes of vector.
template <class Vector>
std::uint64_t ByteSum(const Vector& vector) {
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    std::uint64_t words[2];
    std::memcpy(words, &vector, sizeof words);
    std::uint64_t sum = 0;
    for (const std::uint64_t word : words) {
        const std::uint64_t pairs = (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
        sum += (pairs * 0x0001000100010001ull) >> 48;
    }
    return sum;
}

template <class Vector>
bool AnyBitSet(const Vector& vector) {
    std::uint64_t words[2];
    std::memcpy(words, &vector, sizeof words);
    return (words[0] | words[1]) != 0;
}

// Looks at blockCount blocks at bytes in groups of groupBlockCount (at most 255) blocks, with
// the compiler's portable 16-byte vectors: per 16 bytes, a compare, a subtraction into
// byte-wide line feed counters and an OR. Four named lanes of each keep them in registers.
Census TakeCensus(const unsigned char* bytes, std::size_t blockCount, std::size_t groupBlockCount) {
    using Vector = unsigned char __attribute__((vector_size(16)));
    static_assert(4 * sizeof(Vector) == kBlockByteCount);
    Vector lineFeeds;
    std::memset(&lineFeeds, '\n', sizeof lineFeeds);
    auto look = [&](const unsigned char* at, Vector& counter, Vector& lineFeedFound) {
        Vector vector;
        std::memcpy(&vector, at, sizeof vector);
        const auto isLineFeed = reinterpret_cast<Vector>(vector == lineFeeds);
        counter -= isLineFeed;
        lineFeedFound |= isLineFeed;
    };

    Census census{0, false};
    for (std::size_t firstBlock = 0; firstBlock < blockCount; firstBlock += groupBlockCount) {
        const std::size_t endBlock = std::min(blockCount, firstBlock + groupBlockCount);
        Vector counter0{}, counter1{}, counter2{}, counter3{};
        Vector found0{}, found1{}, found2{}, found3{};
        for (const unsigned char* at = bytes + firstBlock * kBlockByteCount;
             at < bytes + endBlock * kBlockByteCount; at += kBlockByteCount) {
            look(at, counter0, found0);
            look(at + sizeof(Vector), counter1, found1);
            look(at + 2 * sizeof(Vector), counter2, found2);
            look(at + 3 * sizeof(Vector), counter3, found3);
        }
        for (const Vector& counter : {counter0, counter1, counter2, counter3}) {
            census.lineFeedCount += ByteSum(counter);
        }
        census.hasQuietGroup |= !AnyBitSet(found0 | found1 | found2 | found3);
    }
    return census;
}

// Groups of blocks such that a line of more than lineByteLimit bytes holds a whole group: it
// holds at least (lineByteLimit - 63) / 64 whole blocks, and any run of 2g - 1 blocks holds
// a whole group of g. Zero when lines are too short for this.
std::size_t GroupBlockCount(std::size_t lineByteLimit) {
    if (lineByteLimit < 2 * kBlockByteCount - 1) return 0;
    const std::size_t wholeBlockCount = (lineByteLimit - (kBlockByteCount - 1)) / kBlockByteCount;
    return std::min<std::size_t>(255, (wholeBlockCount + 1) / 2);
}

}  // namespace

ChunkReader::ChunkReader(int descriptor, ScanControl* control, std::uint64_t beginOffset,
                         std::uint64_t endOffset)
    : m_descriptor(descriptor),
      m_control(control),
      // A short range needs no more room than it has bytes: a scan in many small ranges then
      // costs in proportion to the bytes it reads.
      m_buffer(std::min<std::uint64_t>(kChunkByteCount, endOffset - beginOffset) + kBlockByteCount),
      m_offset(beginOffset),
      m_endOffset(endOffset) {}

Chunk ChunkReader::Next() {
    const bool cancelled = m_control && m_control->cancelled.load(std::memory_order_relaxed);
    const std::uint64_t wantedCount =
        cancelled
            ? 0
            : std::min<std::uint64_t>(m_buffer.size() - kBlockByteCount, m_endOffset - m_offset);
    const Chunk chunk = Read(m_offset, static_cast<std::size_t>(wantedCount));
    m_offset += chunk.byteCount;
    if (m_control)
        m_control->scannedByteCount.fetch_add(chunk.byteCount, std::memory_order_relaxed);
    return chunk;
}

Chunk ChunkReader::Read(std::uint64_t offset, std::size_t byteCount) {
    std::size_t gotCount = 0;
    while (byteCount > 0) {
        const ssize_t got =
            ::pread(m_descriptor, m_buffer.data(), byteCount, static_cast<off_t>(offset));
        if (got >= 0) gotCount = static_cast<std::size_t>(got);
        if (got >= 0 || errno != EINTR) {
            // A failed read ends what the scan sees, and is told, not taken for the file's end.
            if (got < 0 && m_control) m_control->readError.store(errno);
            break;
        }
    }
    std::memset(m_buffer.data() + gotCount, 0, kBlockByteCount);
    return {m_buffer.data(), gotCount, offset};
}

std::optional<std::uint64_t> AdvanceExact(const Chunk& chunk, Cursor& cursor,
                                          std::size_t lineByteLimit,
                                          std::optional<std::uint64_t> targetIndex) {
    std::size_t index = 0;
    while (const void* lineFeed = std::memchr(chunk.bytes + index, '\n', chunk.byteCount - index)) {
        const auto lineFeedIndex =
            static_cast<std::size_t>(static_cast<const unsigned char*>(lineFeed) - chunk.bytes);
        const bool crLf = textmode::EndsCrLf(chunk.bytes, lineFeedIndex, cursor.lastByteIsCr);
        const std::uint64_t nextStartOffset = chunk.offset + lineFeedIndex + 1;
        const std::uint64_t lineCount = textmode::PieceCount(
            textmode::EndedLineByteCount(nextStartOffset - cursor.lineStartOffset, crLf),
            lineByteLimit);
        if (targetIndex && *targetIndex - cursor.lineCount < lineCount) {
            return cursor.lineStartOffset +
                   textmode::PieceStart(*targetIndex - cursor.lineCount, lineByteLimit);
        }
        cursor.lineCount += lineCount;
        ++cursor.lineFeedCount;
        cursor.lineStartOffset = nextStartOffset;
        index = lineFeedIndex + 1;
    }
    if (chunk.byteCount > 0)
        cursor.lastByteIsCr = textmode::EndsWithCr(chunk.bytes, chunk.byteCount);
    return std::nullopt;
}

Advancer::Advancer(std::size_t lineByteLimit)
    : m_lineByteLimit(lineByteLimit), m_groupBlockCount(GroupBlockCount(lineByteLimit)) {}

void Advancer::Advance(const Chunk& chunk, Cursor& cursor) const {
    if (m_groupBlockCount > 0 && AdvanceFast(chunk, cursor)) return;
    AdvanceExact(chunk, cursor, m_lineByteLimit, std::nullopt);
}

// Most chunks take the fast way: when every line that ends in a chunk is at most
// lineByteLimit bytes long (CRs or not), each line feed ends exactly one line. The line that
// ends first is measured; a longer one after it holds a whole group of blocks without a line
// feed, so a chunk without such a group needs no closer look. False, cursor untouched, when
// the chunk needs the closer look.
bool Advancer::AdvanceFast(const Chunk& chunk, Cursor& cursor) const {
    const void* firstLineFeed = std::memchr(chunk.bytes, '\n', chunk.byteCount);
    if (!firstLineFeed) return false;
    const auto firstIndex =
        static_cast<std::size_t>(static_cast<const unsigned char*>(firstLineFeed) - chunk.bytes);
    if (chunk.offset + firstIndex + 1 - cursor.lineStartOffset > m_lineByteLimit) return false;
    const Census census =
        TakeCensus(chunk.bytes, CeilDiv(chunk.byteCount, kBlockByteCount), m_groupBlockCount);
    if (census.hasQuietGroup) return false;
    const auto* lastLineFeed =
        static_cast<const unsigned char*>(::memrchr(chunk.bytes, '\n', chunk.byteCount));
    cursor.lineCount += census.lineFeedCount;
    cursor.lineFeedCount += census.lineFeedCount;
    cursor.lineStartOffset =
        chunk.offset + static_cast<std::size_t>(lastLineFeed - chunk.bytes) + 1;
    cursor.lastByteIsCr = textmode::EndsWithCr(chunk.bytes, chunk.byteCount);
    return true;
}

bool Step(ChunkReader& reader, const Advancer& advancer, Cursor& cursor, Chunk& chunk) {
    chunk = reader.Next();
    if (chunk.byteCount == 0) return false;
    advancer.Advance(chunk, cursor);
    return true;
}

std::optional<std::uint64_t> FindLineStart(ChunkReader& reader, const Advancer& advancer,
                                           Cursor cursor, std::uint64_t targetIndex,
                                           Cursor& lineCursor) {
    for (;;) {
        lineCursor = cursor;
        Chunk chunk;
        if (!Step(reader, advancer, cursor, chunk)) return std::nullopt;
        if (cursor.lineCount > targetIndex) {
            return AdvanceExact(chunk, lineCursor, advancer.LineByteLimit(), targetIndex);
        }
    }
}

DataEnd EndOfData(const Cursor& cursor, std::uint64_t readOffset, std::size_t lineByteLimit) {
    const std::uint64_t deliveredCount =
        textmode::UnfinishedLineByteCount(readOffset - cursor.lineStartOffset, cursor.lastByteIsCr);
    return {cursor.lineCount + textmode::PieceCount(deliveredCount, lineByteLimit),
            cursor.lineStartOffset + deliveredCount};
}

TailScan FindTail(const Cursor& cursor, const DataEnd& end, std::uint64_t tailLines,
                  std::size_t lineByteLimit, const EndedLineSearch& findEnded) {
    TailScan scan{LineCount{end.lineCount}, {}, {}, {}, {}};
    if (end.lineCount <= tailLines) return scan;
    const std::uint64_t skippedCount = end.lineCount - tailLines;
    scan.skippedCount = LineCount{skippedCount};
    // The cursor at the start of the physical line in which the tail starts.
    Cursor lineCursor = cursor;
    std::optional<std::uint64_t> tailOffset;
    if (skippedCount == end.lineCount) {
        tailOffset = end.endOffset;
    } else if (skippedCount >= cursor.lineCount) {
        tailOffset = cursor.lineStartOffset +
                     textmode::PieceStart(skippedCount - cursor.lineCount, lineByteLimit);
    } else {
        tailOffset = findEnded(skippedCount, lineCursor);
    }
    if (!tailOffset) {
        // The file changed under the scan: show from its present end.
        tailOffset = end.endOffset;
        lineCursor = cursor;
    }
    scan.tailOffset = FileOffset{*tailOffset};
    scan.tailLineFeedCount = LineCount{lineCursor.lineFeedCount};
    scan.tailLineByteCount = ByteCount{*tailOffset - lineCursor.lineStartOffset};
    return scan;
}

}  // namespace logfile::linecount
