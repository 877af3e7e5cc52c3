#include "ui/widgets/TextMatcher.h"

#include <algorithm>

// Qt's case-insensitive matcher compares the simple case foldings of the characters, the
// pairs of a surrogate included, and skips ahead as a Boyer-Moore search does.
TextMatcher::TextMatcher(const QString& text)
    : m_text(text), m_matcher(text, Qt::CaseInsensitive) {}

QList<QPair<qsizetype, qsizetype>> TextMatcher::MatchesIn(QStringView lineText) const {
    QList<QPair<qsizetype, qsizetype>> matches;
    if (IsEmpty()) {
        return matches;
    }
    for (qsizetype start = m_matcher.indexIn(lineText); start >= 0;
         start = m_matcher.indexIn(lineText, start + m_text.size())) {
        matches.append({start, m_text.size()});
    }
    return matches;
}

qsizetype TextMatcher::FirstFrom(QStringView line, qsizetype column) const {
    return column > line.size() ? -1 : m_matcher.indexIn(line, column);
}

qsizetype TextMatcher::LastBefore(QStringView line, qsizetype column) const {
    const QStringView before = line.first(std::clamp<qsizetype>(column, 0, line.size()));
    qsizetype last = -1;
    // Forwards, one start after the other: the matcher cannot search backwards, and a line
    // without the text, the usual case, costs one skipping pass.
    for (qsizetype start = m_matcher.indexIn(before); start >= 0;
         start = m_matcher.indexIn(before, start + 1)) {
        last = start;
    }
    return last;
}

std::optional<TextMatcher::Match> TextMatcher::FindNext(qsizetype lineCount,
                                                        const LineText& lineText, Position from,
                                                        Position to, Direction direction) const {
    if (IsEmpty() || lineCount <= 0) {
        return std::nullopt;
    }
    const bool older = direction == Direction::Older;
    const qsizetype first = std::clamp<qsizetype>(older ? from.line : to.line, 0, lineCount - 1);
    const qsizetype step = older ? -1 : 1;
    // How many steps reach the first or last line; any further step has wrapped.
    const qsizetype stepsToEdge = older ? first : lineCount - 1 - first;
    // The line of the span first, from the span on; then every line once, that one whole last.
    for (qsizetype steps = 0; steps <= lineCount; ++steps) {
        const qsizetype line = ((first + step * steps) % lineCount + lineCount) % lineCount;
        const QString text = lineText(line);
        const qsizetype column = older ? LastBefore(text, steps == 0 ? from.column : text.size())
                                       : FirstFrom(text, steps == 0 ? to.column : 0);
        if (column >= 0) {
            return Match{line, column, m_text.size(), steps > stepsToEdge};
        }
    }
    return std::nullopt;
}
