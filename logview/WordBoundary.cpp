#include "logview/WordBoundary.h"

#include <QChar>

namespace WordBoundary {
namespace {

enum class Kind { Blank, Letters, Kanji, Hiragana, Katakana, Other };

bool IsWord(Kind kind) { return kind != Kind::Blank && kind != Kind::Other; }

// The long vowel mark and the spacing voicing marks, full and half width: they belong to the
// kana before them ("ラーメン", "すごーい").
bool IsKanaMark(char32_t c) {
    return c == 0x30FC || c == 0xFF70 || c == 0x309B || c == 0x309C || c == 0xFF9E || c == 0xFF9F;
}

// The kind of character c, after a character of kind before. Combining marks and the zero-width
// (non-)joiners go with the character before them.
Kind KindOf(char32_t c, Kind before) {
    if (QChar::isSpace(c)) {
        return Kind::Blank;
    }
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing || c == 0x200C || c == 0x200D) {
        return before == Kind::Blank ? Kind::Other : before;
    }
    if (IsKanaMark(c)) {
        return before == Kind::Hiragana ? Kind::Hiragana : Kind::Katakana;
    }
    switch (QChar::script(c)) {
        case QChar::Script_Han:
            return Kind::Kanji;
        case QChar::Script_Hiragana:
            return Kind::Hiragana;
        case QChar::Script_Katakana:
            return Kind::Katakana;
        default:
            break;
    }
    if (QChar::isLetterOrNumber(c) || category == QChar::Punctuation_Connector) {
        return Kind::Letters;
    }
    return Kind::Other;
}

// The runs of a line, one after the other.
class Runs {
  public:
    explicit Runs(QStringView text) : m_text(text) {}

    // The next run; false after the last.
    bool Next(Run* run) {
        if (m_position >= m_text.size()) {
            return false;
        }
        const qsizetype start = m_position;
        const Kind kind = KindAt(m_position, m_before, &m_position);
        while (m_position < m_text.size()) {
            qsizetype next = 0;
            if (KindAt(m_position, kind, &next) != kind) {
                break;
            }
            m_position = next;
        }
        m_before = kind;
        *run = {start, m_position, IsWord(kind)};
        return true;
    }

  private:
    // The kind of the character at position, a surrogate pair read whole; next is set behind it.
    Kind KindAt(qsizetype position, Kind before, qsizetype* next) const {
        const QChar unit = m_text[position];
        if (unit.isHighSurrogate() && position + 1 < m_text.size() &&
            m_text[position + 1].isLowSurrogate()) {
            *next = position + 2;
            return KindOf(QChar::surrogateToUcs4(unit, m_text[position + 1]), before);
        }
        *next = position + 1;
        return KindOf(unit.unicode(), before);
    }

    QStringView m_text;
    qsizetype m_position = 0;
    Kind m_before = Kind::Other;
};

}  // namespace

Run RunAt(QStringView text, qsizetype column) {
    Runs runs(text);
    Run run{0, 0, false};
    while (runs.Next(&run) && run.end <= column) {
    }
    return run;
}

Run RunAtCursor(QStringView text, qsizetype position) {
    Runs runs(text);
    Run before{position, position, false};
    Run run{0, 0, false};
    while (runs.Next(&run)) {
        if (run.start >= position) {
            const bool blankAfter = run.start == position && text[position].isSpace();
            return before.word && before.end == position && blankAfter ? before : run;
        }
        if (run.end > position) {
            return run;
        }
        before = run;
    }
    return before.word && before.end == position ? before : Run{position, position, false};
}

qsizetype NextWordStart(QStringView text, qsizetype position) {
    Runs runs(text);
    Run run{0, 0, false};
    while (runs.Next(&run)) {
        if (run.word && run.start > position) {
            return run.start;
        }
    }
    return text.size();
}

qsizetype PreviousWordStart(QStringView text, qsizetype position) {
    Runs runs(text);
    Run run{0, 0, false};
    qsizetype start = 0;
    while (runs.Next(&run) && run.start < position) {
        if (run.word) {
            start = run.start;
        }
    }
    return start;
}

}  // namespace WordBoundary
