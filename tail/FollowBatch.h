#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "tail/TEXTSTYLE.h"

// What the follower read in one tick, made ready for the view: pieces of display rows, each
// a row of its own or the rest of the row the batch before left open, with their text already
// turned into characters and a style per run. A value: it is made on the follower's thread
// and handed whole to the window's.
struct FollowBatch {
    // Which style a run takes: one of styles, or the view's own muted style of a notice.
    enum class RunRole : std::uint8_t { Number, Text, Keyword, Notice };
    struct Run {
        std::uint32_t length;  // UTF-16 units of text
        RunRole style;
    };
    struct RowPiece {
        std::uint32_t runCount;
        // The rest of the row that the batches before left open. Its first run is the line's
        // number, to be shown only when that row is no longer open (the view was emptied
        // since the piece was read); else the piece starts a row with its number.
        bool continues;
        // A notice: a row of its own, not of the log, in no line's number.
        bool notice;
    };

    QString text;  // the runs' text, one after another; a row ends with '\n'
    std::vector<Run> runs;
    std::vector<RowPiece> pieces;
    // The styles of Number, Text and Keyword runs, from the settings the lines were read under.
    std::array<TEXTSTYLE, 3> styles{};

    bool Empty() const { return pieces.empty(); }
};
