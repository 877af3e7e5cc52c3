#pragma once

// The pieces the tail scans share: reading a stretch of a file in chunks and moving a cursor
// over the lines that end in them, under the text stream's rules.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace logfile {

struct ScanControl;
struct TailScan;

namespace linecount {

inline constexpr std::uint64_t kNoEndOffset = std::numeric_limits<std::uint64_t>::max();

// A stretch of the file as read, followed in memory by a block of zeros.
struct Chunk {
    const unsigned char* bytes;
    std::size_t byteCount;
    std::uint64_t offset;
};

// Where a pass stands: lineCount lines end before it, and the physical line it is in (the
// bytes after the last line feed so far) starts at lineStartOffset.
struct Cursor {
    std::uint64_t lineCount = 0;
    std::uint64_t lineFeedCount = 0;  // physical lines ended before it
    std::uint64_t lineStartOffset = 0;
    bool lastByteIsCr = false;
};

// Reads [beginOffset, endOffset) of a file in chunks, or less when the file ends first, or
// when control says the scan is cancelled. Counts what it reads in control.
class ChunkReader {
  public:
    ChunkReader(int descriptor, ScanControl* control, std::uint64_t beginOffset = 0,
                std::uint64_t endOffset = kNoEndOffset);

    // The next chunk; an empty one at the end.
    Chunk Next();

    // Up to byteCount bytes at offset; a read that fails reads nothing.
    Chunk Read(std::uint64_t offset, std::size_t byteCount);

    std::uint64_t Offset() const { return m_offset; }

  private:
    int m_descriptor;
    ScanControl* m_control;
    std::vector<unsigned char> m_buffer;
    std::uint64_t m_offset;
    std::uint64_t m_endOffset;
};

// Moves cursor over the lines that end in chunk, under the rules of logfile/textmode.h. When
// one of these lines has the index targetIndex, stops there and returns where it starts,
// cursor then standing at the start of its physical line.
std::optional<std::uint64_t> AdvanceExact(const Chunk& chunk, Cursor& cursor,
                                          std::size_t lineByteLimit,
                                          std::optional<std::uint64_t> targetIndex);

// Moves a cursor over chunks, counting line feeds in bulk where no line can be long.
class Advancer {
  public:
    explicit Advancer(std::size_t lineByteLimit);

    // Moves cursor over chunk. The chunk's bytes are followed by at least one block of zeros.
    void Advance(const Chunk& chunk, Cursor& cursor) const;

    std::size_t LineByteLimit() const { return m_lineByteLimit; }

  private:
    bool AdvanceFast(const Chunk& chunk, Cursor& cursor) const;

    std::size_t m_lineByteLimit;
    std::size_t m_groupBlockCount;
};

// Moves cursor over the next chunk of reader; false at the end of what it reads.
bool Step(ChunkReader& reader, const Advancer& advancer, Cursor& cursor, Chunk& chunk);

// Where line targetIndex starts, reading on from cursor (which stands where reader begins),
// and the cursor at the start of its physical line; nullopt when the file no longer has it.
std::optional<std::uint64_t> FindLineStart(ChunkReader& reader, const Advancer& advancer,
                                           Cursor cursor, std::uint64_t targetIndex,
                                           Cursor& lineCursor);

// How a pass ends, once its cursor stands at the end of the data.
struct DataEnd {
    std::uint64_t lineCount;  // lines the data delivers, the unfinished last one included
    std::uint64_t endOffset;  // where the delivered data ends (before a held CR)
};

// The end of the data at readOffset: the last physical line is not ended yet, and its final
// CR waits for the next byte.
DataEnd EndOfData(const Cursor& cursor, std::uint64_t readOffset, std::size_t lineByteLimit);

// The tail of the last tailLines lines of data that ends as end says, cursor standing at the
// end of the data. A tail that starts in a line ended by a line feed is looked for by
// findEnded (given the index of its first line, it returns where that line starts and sets
// the cursor at the start of its physical line, or nullopt when the file changed meanwhile).
using EndedLineSearch =
    std::function<std::optional<std::uint64_t>(std::uint64_t lineIndex, Cursor& lineCursor)>;
TailScan FindTail(const Cursor& cursor, const DataEnd& end, std::uint64_t tailLines,
                  std::size_t lineByteLimit, const EndedLineSearch& findEnded);

}  // namespace linecount
}  // namespace logfile
