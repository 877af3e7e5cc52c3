#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tail/FilterStyle.h"
#include "tail/FollowBatch.h"
#include "text/linedecoder.h"

// Gathers what one tick shows, the lines as bytes, then turns it into a FollowBatch: only the
// items the view keeps are decoded, each physical line through one decoder, so that a
// character split between reads is decoded whole.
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

    // Whether the last item is a record that takes more bytes: begun, its line not ended and
    // no event behind it.
    bool RecordOpen() const { return m_bRecordOpen; }
    // Begins a record of line number; continues as follow::LineRecord says.
    void BeginRecord(std::int32_t number, bool continues);
    // Appends bytes of the log to the open record; role Keyword marks them as its keyword.
    void AddBytes(std::string_view bytes, RunRole role);
    // The open record's line is cut behind the bytes added; it takes no more of them.
    void CutLine();
    // The open record's line ends here; the record is no longer open.
    void EndLine();
    // Takes back the record begun last, with what was added to it.
    void DropRecord();
    // Adds event behind what was gathered; a record open before it takes no more.
    void AddEvent(follow::Event event);

    // The batch of what was gathered, in setting's styles, and starts gathering anew. Of more
    // than keptRowCount rows (records that start a line, events) only the last keptRowCount
    // are decoded and handed on.
    FollowBatch Take(const FilterStyle& setting, text::LineDecoder& decoder,
                     std::size_t keptRowCount);

  private:
    struct Entry {
        std::size_t offset;  // in m_bytes
        std::size_t length;
        RunRole role;
    };

    void Reserve(std::size_t count);
    follow::LineRecord& OpenRecord();
    // Decodes the entries [first, end) into record's text.
    void Decode(follow::LineRecord& record, std::size_t first, std::size_t end,
                text::LineDecoder& decoder) const;

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_byteCount = 0;
    std::size_t m_byteCapacity = 0;
    std::vector<Entry> m_entries;
    std::vector<follow::Item> m_items;
    // Of each item, its first entry; a record's entries run up to the next item's first.
    std::vector<std::size_t> m_firstEntries;
    bool m_bRecordOpen = false;
};
