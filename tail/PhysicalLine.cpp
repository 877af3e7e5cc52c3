#include "tail/PhysicalLine.h"

Piece PhysicalLine::Take(std::string_view bytes, const platform::CodePage& codePage) {
    Piece piece{};
    piece.bEndsLine = !bytes.empty() && bytes.back() == '\n';
    piece.text = piece.bEndsLine ? bytes.substr(0, bytes.size() - 1) : bytes;
    piece.bSkipped = m_bCut;
    const std::uint64_t roomCount =
        m_readCount < kShownLineByteLimit ? kShownLineByteLimit - m_readCount : 0;
    m_readCount += piece.text.size();
    if (!m_bCut && piece.text.size() > roomCount) {
        piece.text = piece.text.substr(0, codePage.PrefixLength(piece.text, roomCount));
        piece.bCut = true;
        m_bCut = true;
    }
    if (piece.bEndsLine) {
        Restart();
    }
    return piece;
}
