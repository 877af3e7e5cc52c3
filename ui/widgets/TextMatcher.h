#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

// Finds a plain text (never a pattern) in lines of text. Letters match whatever their case,
// by Unicode simple case folding, so a match is as long as the text searched for; forms that
// only compatibility would join (full-width and half-width, ligatures) stay distinct.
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

    explicit TextMatcher(const QString& text = QString());

    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }

    // Every match in lineText from the left, each starting behind the one before:
    // (start, length) pairs. None for an empty text.
    QList<QPair<qsizetype, qsizetype>> MatchesIn(QStringView lineText) const;

    // The match nearest to the span from..to (from <= to; the selection, or the caret when
    // both are the caret) in lineCount lines: towards older lines the last one that ends at or
    // before from, towards newer lines the first one that starts at or after to. When there is
    // none before the first or behind the last line, the search goes on once from the other
    // end through the rest of the lines, the lines of the span included. Nothing when the
    // text is empty or occurs nowhere.
    std::optional<Match> FindNext(qsizetype lineCount, const LineText& lineText, Position from,
                                  Position to, Direction direction) const;

  private:
    // The first match in line that starts at or after from, or -1. The text is not empty.
    qsizetype IndexIn(QStringView line, qsizetype from) const;
    // The first match in line that starts at or after column, or -1.
    qsizetype FirstFrom(QStringView line, qsizetype column) const;
    // The last match in line that ends at or before column, or -1.
    qsizetype LastBefore(QStringView line, qsizetype column) const;

    QString m_text;
    // The text case-folded, and how far a search may skip ahead when the last character under
    // the text, folded, has these low eight bits.
    QString m_folded;
    std::array<qsizetype, 256> m_skip{};
};
