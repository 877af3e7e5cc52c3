#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tail/TEXTSTYLE.h"

// What the follower tells the window: the lines it read, as records of their text, and what
// happened to the log, as events. Values: made on the follower's thread and handed whole to the
// window's, which alone decides how they are shown and words the events.
namespace follow {

// Text read of one physical line of the log. A line comes in one record or in several, in
// order: the first holds its start, the ones that continue it hold the rest as it arrives. A
// record that does not continue a line comes only once the line before it ended or an event
// came between.
struct LineRecord {
    QString text;         // decoded, every byte shown; no line feed
    std::int32_t number;  // the physical line's number in the file
    bool continues;       // text continues the line, whose start an earlier record held
    bool cut;             // the line is cut behind text: no more of its text follows
    bool ends;            // the line ends here: no more records of it follow
    // Where text holds the keyword that gave the line its place under the filter, in UTF-16
    // units; a length of 0 where none does.
    std::uint32_t keywordStart = 0;
    std::uint32_t keywordLength = 0;
};

// The log was cut in place (or its copy read, when RotatedCopy came just before): it is read
// again from its line 1. lostByteCount: what the log had been seen to hold beyond what was read
// of it, from the log or its copy, and cannot be read any more.
struct Cut {
    std::uint64_t lostByteCount;
};
// Of what the log held when it was cut, lineCount lines were read from its copy beside it,
// named name (a file name, bytes as the file system holds them).
struct RotatedCopy {
    std::string name;
    int lineCount;
};
// A renamed or deleted log's new file is followed from its line 1.
struct Switched {};
// The log was deleted; what the file still holds is read on.
struct Deleted {};
// A read or a look at the log failed with error (an errno value); the place is kept.
struct ReadError {
    int error;
};
// The first read that works after a ReadError.
struct Resumed {};

using Event = std::variant<Cut, RotatedCopy, Switched, Deleted, ReadError, Resumed>;
using Item = std::variant<LineRecord, Event>;

}  // namespace follow

// What the follower read in one tick, in order, with the styles its lines take.
struct FollowBatch {
    // Which of styles a run of a line takes.
    enum class RunRole : std::uint8_t { Number, Text, Keyword };

    std::vector<follow::Item> items;
    // The styles of a line's number, text and keyword, from the settings the lines were read
    // under.
    std::array<TEXTSTYLE, 3> styles{};

    bool Empty() const { return items.empty(); }
};
