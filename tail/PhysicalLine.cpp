/*
 * Trims each piece to the room left in its line, using a byte count kept between calls until a
 * line feed.
 */
#include "tail/PhysicalLine.h"

ShownPiece PhysicalLine::Take(std::string_view bytes, const text::CodePage& codePage) {
    ShownPiece piece{};
    piece.bEndsLine = !bytes.empty() && bytes.back() == '\n';
    piece.text = piece.bEndsLine ? bytes.substr(0, bytes.size() - 1) : bytes;
    // Only a cut takes the count past the limit.
    piece.bSkipped = m_readCount > kShownLineByteLimit;
    // Testing bSkipped first keeps the unsigned subtraction from wrapping.
    if (!piece.bSkipped && piece.text.size() > kShownLineByteLimit - m_readCount) {
        piece.text = piece.text.substr(
            0, codePage.PrefixLength(piece.text, kShownLineByteLimit - m_readCount));
        piece.bCut = true;
    }
    // The bytes cut off count too, so that the line's later pieces are skipped.
    m_readCount += bytes.size() - piece.bEndsLine;
    if (piece.bEndsLine) {
        Restart();
    }
    return piece;
}
