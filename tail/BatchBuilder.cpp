#include "tail/BatchBuilder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tail/LineStyling.h"

namespace {

// What the store of bytes may keep between ticks: a quiet log's few lines fit, while the few
// MiB of a busy tick are given back once the batch is made.
constexpr std::size_t kKeptStoreBytes = std::size_t{256} << 10;

}  // namespace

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

void BatchBuilder::BeginRecord(std::int32_t number, bool continues) {
    m_firstEntries.push_back(m_entries.size());
    m_items.emplace_back(follow::LineRecord{{}, number, continues, false, false});
    m_bRecordOpen = true;
}

follow::LineRecord& BatchBuilder::OpenRecord() {
    return std::get<follow::LineRecord>(m_items.back());
}

void BatchBuilder::AddBytes(std::string_view bytes, RunRole role) {
    if (bytes.empty()) {
        return;
    }
    // A read into Room is kept where it is; anything else is copied behind it.
    if (bytes.data() != m_bytes.get() + m_byteCount) {
        Reserve(bytes.size());
        std::memcpy(m_bytes.get() + m_byteCount, bytes.data(), bytes.size());
    }
    m_entries.push_back({m_byteCount, bytes.size(), role});
    m_byteCount += bytes.size();
}

void BatchBuilder::CutLine() { OpenRecord().cut = true; }

void BatchBuilder::EndLine() {
    OpenRecord().ends = true;
    m_bRecordOpen = false;
}

void BatchBuilder::DropRecord() {
    m_entries.resize(m_firstEntries.back());
    m_firstEntries.pop_back();
    m_items.pop_back();
    m_bRecordOpen = false;
}

void BatchBuilder::AddEvent(follow::Event event) {
    m_firstEntries.push_back(m_entries.size());
    m_items.emplace_back(std::move(event));
    m_bRecordOpen = false;
}

void BatchBuilder::Decode(follow::LineRecord& record, std::size_t first, std::size_t end,
                          text::LineDecoder& decoder) const {
    std::size_t byteCount = 0;
    for (std::size_t i = first; i < end; ++i) {
        byteCount += m_entries[i].length;
    }
    if (byteCount > 0) {
        // No code set here gives more UTF-16 units than it has bytes, and the decoder asks for
        // one more: the text is made in place, at about its size. Only the rare character split
        // from the record before takes more.
        record.text.reserve(static_cast<qsizetype>(byteCount) + 1);
    }
    for (std::size_t i = first; i < end; ++i) {
        const Entry& entry = m_entries[i];
        const qsizetype start = record.text.size();
        const qsizetype length =
            decoder.Decode({m_bytes.get() + entry.offset, entry.length}, record.text);
        if (entry.role == RunRole::Keyword) {
            record.keywordStart = static_cast<std::uint32_t>(start);
            record.keywordLength = static_cast<std::uint32_t>(length);
        }
    }
    if (record.cut || record.ends) {
        decoder.Finish(record.text);
    }
}

FollowBatch BatchBuilder::Take(const FilterStyle& style, text::LineDecoder& decoder,
                               std::size_t keptRowCount) {
    FollowBatch batch;
    batch.styles = {RunStyle(style.crLineNo, style), RunStyle(style.crText, style),
                    RunStyle(style.crKeyword, style)};
    // The rows the view would drop at once are neither decoded nor handed on.
    std::size_t firstItem = 0;
    std::size_t rowCount = 0;
    for (std::size_t i = m_items.size(); i-- > 0;) {
        const auto* record = std::get_if<follow::LineRecord>(&m_items[i]);
        if ((!record || !record->continues) && ++rowCount == keptRowCount) {
            firstItem = i;
            break;
        }
    }
    if (firstItem > 0) {
        // The first item kept starts a row: no character of a line before it goes on there.
        decoder.Reset();
    }
    for (std::size_t i = firstItem; i < m_items.size(); ++i) {
        if (auto* record = std::get_if<follow::LineRecord>(&m_items[i])) {
            const std::size_t end =
                i + 1 < m_items.size() ? m_firstEntries[i + 1] : m_entries.size();
            Decode(*record, m_firstEntries[i], end, decoder);
        }
    }
    m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(firstItem));
    batch.items = std::exchange(m_items, {});
    m_byteCount = 0;
    if (m_byteCapacity > kKeptStoreBytes) {
        m_bytes.reset();
        m_byteCapacity = 0;
    }
    m_entries.clear();
    m_firstEntries.clear();
    m_bRecordOpen = false;
    return batch;
}
