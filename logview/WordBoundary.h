#pragma once

#include <QStringView>

// Where words begin and end in a line of text, for double-click, Ctrl+Left/Right and the
// word boundaries a screen reader asks for. A line is cut into runs, each as long as it can
// be: a word (letters and digits of any script, with their combining marks and connector
// punctuation such as "_"), a run of kanji, of hiragana or of katakana (each a word of its own,
// the long vowel mark and the voicing marks going with the kana before them), a run of blanks,
// or a run of other characters (punctuation, symbols). Every call reads at most the whole line.
namespace WordBoundary {

// A run of a line: its columns [start, end) in UTF-16 code units.
struct Run {
    qsizetype start;
    qsizetype end;
    bool word;
    bool operator==(const Run&) const = default;
};

// The run holding the character at column (0 <= column < text.size()).
Run RunAt(QStringView text, qsizetype column);
// What a double-click at a place between characters (0 to text.size()) selects: the run after
// it, but the word that ends there when blanks or the line's end come after it, as Qt's text
// editors do. Empty at position when the line is empty or only other characters end there.
Run RunAtCursor(QStringView text, qsizetype position);
// Where Ctrl+Right goes from position: the start of the next word, or the line's end.
qsizetype NextWordStart(QStringView text, qsizetype position);
// Where Ctrl+Left goes from position: the start of the word before it (or the one position is
// in), or the line's start.
qsizetype PreviousWordStart(QStringView text, qsizetype position);

}  // namespace WordBoundary
