#include "ui/widgets/TextMatcher.h"

#include <QChar>
#include <algorithm>

namespace {

// The simple case folding of the first 256 characters, looked up rather than computed: nearly
// every character of a log is one of them.
const std::array<char16_t, 256> kLatin1Folded = [] {
    std::array<char16_t, 256> folded{};
    for (char16_t c = 0; c < folded.size(); ++c) {
        folded[c] = static_cast<char16_t>(QChar::toCaseFolded(char32_t{c}));
    }
    return folded;
}();

// The UTF-16 unit at index of text once its character is case-folded by simple folding, which
// keeps every character in its plane, so that a match is as long as the text searched for.
// A unit of a surrogate pair is folded with its partner.
inline char16_t FoldedUnit(QStringView text, qsizetype index) {
    const char16_t unit = text[index].unicode();
    if (unit < kLatin1Folded.size()) {
        return kLatin1Folded[unit];
    }
    if (!QChar::isSurrogate(unit)) {
        return static_cast<char16_t>(QChar::toCaseFolded(char32_t{unit}));
    }
    if (QChar::isHighSurrogate(unit) && index + 1 < text.size() &&
        QChar::isLowSurrogate(text[index + 1].unicode())) {
        return QChar::highSurrogate(
            QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text[index + 1].unicode())));
    }
    if (QChar::isLowSurrogate(unit) && index > 0 &&
        QChar::isHighSurrogate(text[index - 1].unicode())) {
        return QChar::lowSurrogate(
            QChar::toCaseFolded(QChar::surrogateToUcs4(text[index - 1].unicode(), unit)));
    }
    return unit;
}

}  // namespace

TextMatcher::TextMatcher(const QString& text)
    : m_text(text), m_folded(text.size(), Qt::Uninitialized) {
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        m_folded[i] = QChar(FoldedUnit(text, i));
    }
    m_skip.fill(std::max<qsizetype>(length, 1));
    for (qsizetype i = 0; i + 1 < length; ++i) {
        m_skip[m_folded[i].unicode() & 0xFF] = length - 1 - i;
    }
}

// Horspool's search over the folded units: the unit under the text's last one decides how far
// to skip, so a line without the text is passed over in steps of about the text's length.
qsizetype TextMatcher::IndexIn(QStringView line, qsizetype from) const {
    const qsizetype length = m_folded.size();
    const char16_t* folded = reinterpret_cast<const char16_t*>(m_folded.constData());
    const char16_t lastFolded = folded[length - 1];
    for (qsizetype start = std::max<qsizetype>(from, 0); start + length <= line.size();) {
        const char16_t last = FoldedUnit(line, start + length - 1);
        if (last == lastFolded) {
            qsizetype i = length - 2;
            while (i >= 0 && FoldedUnit(line, start + i) == folded[i]) {
                --i;
            }
            if (i < 0) {
                return start;
            }
        }
        start += m_skip[last & 0xFF];
    }
    return -1;
}

QList<QPair<qsizetype, qsizetype>> TextMatcher::MatchesIn(QStringView lineText) const {
    QList<QPair<qsizetype, qsizetype>> matches;
    if (IsEmpty()) {
        return matches;
    }
    for (qsizetype start = IndexIn(lineText, 0); start >= 0;
         start = IndexIn(lineText, start + m_text.size())) {
        matches.append({start, m_text.size()});
    }
    return matches;
}

qsizetype TextMatcher::FirstFrom(QStringView line, qsizetype column) const {
    return IndexIn(line, column);
}

qsizetype TextMatcher::LastBefore(QStringView line, qsizetype column) const {
    const QStringView before = line.first(std::clamp<qsizetype>(column, 0, line.size()));
    qsizetype last = -1;
    // Forwards, one start after the other: a line without the text, the usual case, costs one
    // skipping pass.
    for (qsizetype start = IndexIn(before, 0); start >= 0; start = IndexIn(before, start + 1)) {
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
