#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "tail/FilterStyle.h"
#include "tail/FollowBatch.h"
#include "text/linedecoder.h"

// Gathers what one tick shows as bytes, then turns it into a FollowBatch: only the rows the
// view keeps are decoded, each physical line through one decoder, so that a character split
// between reads is decoded whole.
class BatchBuilder {
  public:
    using RunRole = FollowBatch::RunRole;

    BatchBuilder();
    ~BatchBuilder();
    BatchBuilder(const BatchBuilder&) = delete;
    BatchBuilder& operator=(const BatchBuilder&) = delete;

    // Room for count bytes at the end of the log bytes gathered, for a read to fill; valid
    // until the next call that adds bytes. AddBytes of a start of it keeps the bytes in place.
    char* Room(std::size_t count);

    // Whether the last piece takes more runs: begun and not ended.
    bool PieceOpen() const { return m_bPieceOpen; }
    // Begins a piece; continues as FollowBatch::RowPiece says.
    void BeginPiece(bool continues, bool notice = false);
    // Appends bytes of the log in style to the open piece.
    void AddBytes(std::string_view bytes, RunRole style);
    // Appends characters in UTF-8 (not log bytes) in style to the open piece.
    void AddLiteral(std::string_view utf8, RunRole style);
    // The physical line whose bytes were added last ends (or is cut) here.
    void FinishLine();
    // Takes back the piece begun last, with what was added to it.
    void DropPiece();
    // Ends the open piece; the next run needs a piece begun.
    void EndPiece() { m_bPieceOpen = false; }
    bool Empty() const { return m_pieces.empty(); }

    // The batch of what was gathered, in style's colours and size, and starts gathering anew. Of
    // more than keptRowCount rows only the last keptRowCount are decoded and handed on.
    FollowBatch Take(const FilterStyle& style, text::LineDecoder& decoder,
                     std::size_t keptRowCount);

  private:
    enum class Kind : std::uint8_t { Bytes, Literal, LineEnd };
    struct Entry {
        std::size_t offset;  // in m_bytes (Bytes) or m_literals (Literal)
        std::size_t length;
        Kind kind;
        RunRole style;
    };
    struct PieceEntries {
        std::size_t firstEntry;
        bool continues;
        bool notice;
    };

    void Reserve(std::size_t count);

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_byteCount = 0;
    std::size_t m_byteCapacity = 0;
    std::string m_literals;
    std::vector<Entry> m_entries;
    std::vector<PieceEntries> m_pieces;
    bool m_bPieceOpen = false;
};
