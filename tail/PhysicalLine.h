#pragma once

#include <cstdint>
#include <string_view>

#include "text/codepage.h"

// At most this many bytes of one physical line of the log reach the view; the rest of that
// line is read and skipped.
inline constexpr std::uint64_t kShownLineByteLimit = std::uint64_t{64} << 10;

// What may be shown of one piece of the log, a line as the stream delivers it.
struct ShownPiece {
    std::string_view text;  // the bytes that may be shown: no line feed
    bool bSkipped;          // the piece lies behind the limit: nothing of it is shown
    bool bCut;              // the limit falls inside the piece: text is its part before it
    bool bEndsLine;         // the piece ends its physical line (it ends with a line feed)
};

// Follows the pieces that the stream delivers through the physical line they belong to, so
// that at most kShownLineByteLimit bytes of each line are shown, however its writer split it.
// Every byte before the limit is shown, NUL and the other control bytes too.
class PhysicalLine {
  public:
    // What may be shown of bytes, the next piece read (not empty). The cut falls on a
    // character boundary of codePage.
    ShownPiece Take(std::string_view bytes, const text::CodePage& codePage);
    // The next piece starts a physical line.
    void Restart() { *this = PhysicalLine(); }

  private:
    std::uint64_t m_readCount = 0;  // bytes of the line read before the next piece
};
