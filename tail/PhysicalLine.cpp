/*
 * Trims each piece to what its line may still show, carrying a byte count and a skip flag between
 * calls until a line feed resets both.
 */
#include "tail/PhysicalLine.h"

Piece PhysicalLine::Take(std::string_view bytes, const text::CodePage& codePage) {
    Piece piece{};
    piece.bEndsLine = !bytes.empty() && bytes.back() == '\n';
    piece.text = piece.bEndsLine ? bytes.substr(0, bytes.size() - 1) : bytes;
    piece.bSkipped = m_bSkipRest;
    const std::uint64_t roomCount =
        m_readCount < kShownLineByteLimit ? kShownLineByteLimit - m_readCount : 0;
    m_readCount += piece.text.size();
    if (!m_bSkipRest) {
        const std::size_t nul = piece.text.find('\0');
        // A NUL right at the limit ends the line uncut: with room for 10 bytes and the NUL at
        // index 10, all 10 are shown.
        if (nul != std::string_view::npos && nul <= roomCount) {
            piece.text = piece.text.substr(0, nul);
            m_bSkipRest = true;
        } else if (piece.text.size() > roomCount) {
            piece.text = piece.text.substr(0, codePage.PrefixLength(piece.text, roomCount));
            piece.bCut = true;
            m_bSkipRest = true;
        }
    }
    // Reset last, since the steps above still need this line's count and flag.
    if (piece.bEndsLine) {
        Restart();
    }
    return piece;
}
