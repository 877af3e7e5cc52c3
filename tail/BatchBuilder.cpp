#include "tail/BatchBuilder.h"

#include <algorithm>
#include <cstring>

#include "tail/LineStyling.h"

BatchBuilder::BatchBuilder() = default;

BatchBuilder::~BatchBuilder() = default;

void BatchBuilder::Reserve(std::size_t count) {
    if (m_byteCount + count <= m_byteCapacity) {
        return;
    }
    const std::size_t capacity = std::max(2 * m_byteCapacity, m_byteCount + count);
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    // The first reserve has no store yet: copy_n of nothing reads nothing, where memcpy from a
    // null source is undefined.
    std::copy_n(m_bytes.get(), m_byteCount, bytes.get());
    m_bytes = std::move(bytes);
    m_byteCapacity = capacity;
}

char* BatchBuilder::Room(std::size_t count) {
    Reserve(count);
    return m_bytes.get() + m_byteCount;
}

void BatchBuilder::BeginPiece(bool continues, bool notice) {
    m_pieces.push_back({m_entries.size(), continues, notice});
    m_bPieceOpen = true;
}

void BatchBuilder::DropPiece() {
    m_entries.resize(m_pieces.back().firstEntry);
    m_pieces.pop_back();
    m_bPieceOpen = false;
}

void BatchBuilder::AddBytes(std::string_view bytes, RunRole style) {
    if (bytes.empty()) {
        return;
    }
    // A read into Room is kept where it is; anything else is copied behind it.
    if (bytes.data() != m_bytes.get() + m_byteCount) {
        Reserve(bytes.size());
        std::memcpy(m_bytes.get() + m_byteCount, bytes.data(), bytes.size());
    }
    m_entries.push_back({m_byteCount, bytes.size(), Kind::Bytes, style});
    m_byteCount += bytes.size();
}

void BatchBuilder::AddLiteral(std::string_view utf8, RunRole style) {
    m_entries.push_back({m_literals.size(), utf8.size(), Kind::Literal, style});
    m_literals.append(utf8);
}

void BatchBuilder::FinishLine() { m_entries.push_back({0, 0, Kind::LineEnd, RunRole::Text}); }

FollowBatch BatchBuilder::Take(const FilterStyle& style, text::LineDecoder& decoder,
                               std::size_t keptRowCount) {
    FollowBatch batch;
    batch.styles = {RunStyle(style.crLineNo, style), RunStyle(style.crText, style),
                    RunStyle(style.crKeyword, style)};
    // The rows the view would drop at once are neither decoded nor handed on.
    std::size_t firstPiece = 0;
    std::size_t rowCount = 0;
    for (std::size_t i = m_pieces.size(); i-- > 0;) {
        if (!m_pieces[i].continues && ++rowCount == keptRowCount) {
            firstPiece = i;
            break;
        }
    }
    const auto appendRun = [&batch](qsizetype length, FollowBatch::RunRole style) {
        if (length == 0) {
            return;
        }
        if (!batch.runs.empty() && batch.runs.back().style == style &&
            batch.pieces.back().runCount > 0) {
            batch.runs.back().length += static_cast<std::uint32_t>(length);
            return;
        }
        batch.runs.push_back({static_cast<std::uint32_t>(length), style});
        ++batch.pieces.back().runCount;
    };
    batch.text.reserve(static_cast<qsizetype>(m_byteCount + m_literals.size()));
    for (std::size_t piece = 0; piece < m_pieces.size(); ++piece) {
        const bool kept = piece >= firstPiece;
        const std::size_t end =
            piece + 1 < m_pieces.size() ? m_pieces[piece + 1].firstEntry : m_entries.size();
        if (kept) {
            batch.pieces.push_back({0, m_pieces[piece].continues, m_pieces[piece].notice});
        }
        FollowBatch::RunRole lastStyle = FollowBatch::RunRole::Text;
        for (std::size_t i = m_pieces[piece].firstEntry; i < end; ++i) {
            const Entry& entry = m_entries[i];
            if (!kept) {
                if (entry.kind == Kind::LineEnd) decoder.Reset();
                continue;
            }
            switch (entry.kind) {
                case Kind::Bytes:
                    appendRun(
                        decoder.Decode({m_bytes.get() + entry.offset, entry.length}, batch.text),
                        entry.style);
                    lastStyle = entry.style;
                    break;
                case Kind::Literal: {
                    const qsizetype before = batch.text.size();
                    batch.text.append(QString::fromUtf8(m_literals.data() + entry.offset,
                                                        static_cast<qsizetype>(entry.length)));
                    appendRun(batch.text.size() - before, entry.style);
                    break;
                }
                case Kind::LineEnd:
                    appendRun(decoder.Finish(batch.text), lastStyle);
                    break;
            }
        }
        if (!kept && piece + 1 == firstPiece) {
            decoder.Reset();
        }
    }
    m_byteCount = 0;
    m_literals.clear();
    m_entries.clear();
    m_pieces.clear();
    m_bPieceOpen = false;
    return batch;
}
