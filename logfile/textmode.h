#pragma once

// The rules by which a file's bytes become lines, for the text stream (one line at a time)
// and for the scans that count lines (many at a time):
//  - a physical line is the bytes up to and including a line feed (LF), or the unfinished
//    bytes after the last one;
//  - CR LF is delivered as LF; a lone CR stays;
//  - a CR that is the last byte so far is held back until the next byte shows whether it
//    begins a CR LF;
//  - a physical line is delivered in pieces of at most lineByteLimit bytes (fgets with a
//    count of lineByteLimit + 1; 9190 bytes for the follower), each piece but the last full;
//  - every other byte, NUL and Ctrl-Z (0x1A) included, is delivered as it is and counts as
//    one byte.

#include <cstddef>
#include <cstdint>

namespace logfile::textmode {

inline std::uint64_t CeilDiv(std::uint64_t dividend, std::uint64_t divisor) {
    return dividend / divisor + (dividend % divisor != 0);
}

// Whether the last of count bytes is a CR, which may begin a CR LF.
inline bool EndsWithCr(const void* bytes, std::size_t count) {
    return count > 0 && static_cast<const unsigned char*>(bytes)[count - 1] == '\r';
}

// Whether the line feed at lineFeedIndex of bytes ends a CR LF; previousIsCr tells about the
// byte before bytes when the line feed is the first.
inline bool EndsCrLf(const void* bytes, std::size_t lineFeedIndex, bool previousIsCr) {
    return lineFeedIndex > 0 ? static_cast<const unsigned char*>(bytes)[lineFeedIndex - 1] == '\r'
                             : previousIsCr;
}

// Bytes delivered for a physical line of rawCount bytes ended by a line feed.
inline std::uint64_t EndedLineByteCount(std::uint64_t rawCount, bool crLf) {
    return rawCount - crLf;
}

// Bytes delivered so far for the rawCount bytes of an unfinished physical line: a last CR is
// held back.
inline std::uint64_t UnfinishedLineByteCount(std::uint64_t rawCount, bool lastIsCr) {
    return rawCount - (rawCount > 0 && lastIsCr);
}

// How many pieces (lines as fgets returns them) deliveredCount bytes of one physical line make.
inline std::uint64_t PieceCount(std::uint64_t deliveredCount, std::size_t lineByteLimit) {
    return CeilDiv(deliveredCount, lineByteLimit);
}

// Where piece pieceIndex of a physical line starts, counted in bytes from the line's start
// (no CR LF comes before the line's last byte, so delivered and raw bytes are the same there).
inline std::uint64_t PieceStart(std::uint64_t pieceIndex, std::size_t lineByteLimit) {
    return pieceIndex * lineByteLimit;
}

// The next piece that count bytes of data make, the first of them starting a piece.
struct StreamPiece {
    std::size_t deliveredCount;  // bytes delivered, a CR LF's CR not among them
    std::size_t takenCount;      // bytes of the data they come from
    bool crLf;                   // the piece ends in a CR LF, delivered as LF
};
// A piece of no bytes means nothing can be delivered yet.
StreamPiece NextPiece(const char* bytes, std::size_t count, std::size_t lineByteLimit);

}  // namespace logfile::textmode
