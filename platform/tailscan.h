#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// What one pass over a log found: how many lines a text stream delivers from its first byte,
// and where the tail of the last lines begins.
struct TailScan {
    std::uint64_t lineCount;
    std::uint64_t skippedCount;  // lines before the tail
    std::uint64_t tailOffset;    // byte offset at which line skippedCount + 1 starts
    // Line feeds before tailOffset: the tail's first line belongs to physical line
    // tailLineFeedCount + 1 of the file.
    std::uint64_t tailLineFeedCount;
    // Bytes of that physical line before tailOffset; 0 when the tail starts a physical line.
    std::uint64_t tailLineByteCount;
};

// Reads the regular file behind descriptor from offset 0 to its present end (or to its first
// Ctrl-Z byte) and splits it into lines exactly as TextStream::ReadLine does with lines of at
// most lineByteLimit bytes (lineByteLimit >= 1). The tail is the last tailLines lines, or the
// whole file when it has no more. Reads the file once (and one chunk of it again), except
// when tailLines exceeds kOnePassTailLimit and the file has more lines than that: then a
// second pass finds the tail, so that what the scan keeps stays bounded.
TailScan ScanTail(int descriptor, std::uint32_t tailLines, std::size_t lineByteLimit);

// The longest tail that one pass finds.
inline constexpr std::uint32_t kOnePassTailLimit = 1u << 20;

}  // namespace platform
