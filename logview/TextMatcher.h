#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

// Finds a plain text (never a pattern) in lines of text. Letters match whatever their case,
// by Unicode simple case folding, so a match is as long as the text searched for; forms that
// only compatibility would join (full-width and half-width, ligatures) stay distinct. A search
// reads each line in time linear in its length, whatever the text and the line hold. Copies are
// cheap and share what the text's tables hold; a matcher may be used on several threads.
class TextMatcher {
  public:
    // Towards line 0 (older lines) or towards the last line (newer lines).
    enum class Direction { Older, Newer };

    // A place in the lines: a line index and a column in UTF-16 code units of its text.
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
    };

    struct Match {
        qsizetype line = 0;
        qsizetype column = 0;
        qsizetype length = 0;
        // True when the search went past the first or last line and on from the other end.
        bool wrapped = false;
    };

    // The text of line index, 0 <= index < the line count given with it.
    using LineText = std::function<QString(qsizetype index)>;

    // A search for the next match that can stop and go on (below).
    class Search;

    explicit TextMatcher(const QString& text = QString());

    const QString& Text() const;
    bool IsEmpty() const { return Text().isEmpty(); }

    // Every match in lineText from the left, each starting behind the one before:
    // (start, length) pairs. None for an empty text.
    QList<QPair<qsizetype, qsizetype>> MatchesIn(QStringView lineText) const;
    // Whether lineText holds the text; false for an empty text.
    bool IsIn(QStringView lineText) const;

    // The match nearest to the span from..to (from <= to; the selection, or the caret when
    // both are the caret) in lineCount lines: towards older lines the last one that ends at or
    // before from, towards newer lines the first one that starts at or after to. When there is
    // none before the first or behind the last line, the search goes on once from the other
    // end through the rest of the lines, the lines of the span included. Nothing when the
    // text is empty or occurs nowhere.
    std::optional<Match> FindNext(qsizetype lineCount, const LineText& lineText, Position from,
                                  Position to, Direction direction) const;

  private:
    struct Tables;

    // The first match in line that starts at or after column, or -1.
    qsizetype FirstFrom(QStringView line, qsizetype column) const;
    // The last match in line that ends at or before column, or -1.
    qsizetype LastBefore(QStringView line, qsizetype column) const;

    std::shared_ptr<const Tables> m_tables;
};

// A search for the next match that can stop and go on: each Run searches on until it finds
// the match, has read every line, or its deadline has passed.
class TextMatcher::Search {
  public:
    // The search FindNext makes, from the span from..to through lineCount lines.
    Search(const TextMatcher& matcher, qsizetype lineCount, Position from, Position to,
           Direction direction);

    // Searches on; true when the search has ended (Result then says how), false when the
    // deadline passed first.
    bool Run(const LineText& lineText, QDeadlineTimer deadline);
    bool HasEnded() const { return m_bEnded; }
    // The match found; nothing while the search goes on or when there is none.
    const std::optional<Match>& Result() const { return m_result; }
    Direction SearchDirection() const { return m_direction; }

  private:
    TextMatcher m_matcher;
    qsizetype m_lineCount;
    Position m_from;
    Position m_to;
    Direction m_direction;
    qsizetype m_first = 0;
    qsizetype m_steps = 0;
    bool m_bEnded = false;
    std::optional<Match> m_result;
};
