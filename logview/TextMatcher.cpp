#include "logview/TextMatcher.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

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

// How many UTF-16 units a search reads between two looks at its deadline's clock.
constexpr qsizetype kUnitsBetweenClockReads = 1 << 16;

// The UTF-16 unit at index of text once its character is case-folded by simple folding, which
// keeps every character in its plane, so that a match is as long as the text searched for.
// A unit of a surrogate pair is folded with its partner.
inline char16_t FoldedUnit(QStringView text, qsizetype index) {
    const char16_t unit = text[index].unicode();
    if (unit < kLatin1Folded.size()) {
        return kLatin1Folded[unit];
    }
    if (!QChar::isSurrogate(unit)) {
        // The rest of the first plane, looked up as well once a search meets it: Qt's own
        // folding costs several times more.
        static const std::vector<char16_t> kBasicPlaneFolded = [] {
            std::vector<char16_t> folded(0x10000);
            for (char32_t c = 0; c < folded.size(); ++c) {
                folded[c] =
                    static_cast<char16_t>(QChar::isSurrogate(c) ? c : QChar::toCaseFolded(c));
            }
            return folded;
        }();
        return kBasicPlaneFolded[unit];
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

// Boyer–Moore's tables for one pattern of folded units: how far the bad-character rule lets a
// search move on when a unit with these low eight bits lies under the pattern's last unit, and
// how far the good-suffix rule lets it move when the pattern's unit at an index differs from
// the text's after the units behind it matched. With both, a search for the first match reads
// each unit of the text a bounded number of times, whatever the text repeats of the pattern.
struct Pattern {
    std::u16string units;
    std::array<qsizetype, 256> badCharacter{};
    std::vector<qsizetype> goodSuffix;

    explicit Pattern(std::u16string pattern) : units(std::move(pattern)) {
        const auto length = static_cast<qsizetype>(units.size());
        badCharacter.fill(length);
        for (qsizetype i = 0; i + 1 < length; ++i) {
            badCharacter[units[i] & 0xFF] = length - 1 - i;
        }
        // suffix[i]: the length of the longest run ending at i that is also a suffix.
        std::vector<qsizetype> suffix(units.size(), length);
        qsizetype g = length - 1;
        qsizetype f = length - 1;
        for (qsizetype i = length - 2; i >= 0; --i) {
            if (i > g && suffix[i + length - 1 - f] < i - g) {
                suffix[i] = suffix[i + length - 1 - f];
                continue;
            }
            g = std::min(g, i);
            f = i;
            while (g >= 0 && units[g] == units[g + length - 1 - f]) {
                --g;
            }
            suffix[i] = f - g;
        }
        goodSuffix.assign(units.size(), length);
        qsizetype j = 0;
        for (qsizetype i = length - 1; i >= 0; --i) {
            if (suffix[i] == i + 1) {
                for (; j < length - 1 - i; ++j) {
                    if (goodSuffix[j] == length) {
                        goodSuffix[j] = length - 1 - i;
                    }
                }
            }
        }
        for (qsizetype i = 0; i + 1 < length; ++i) {
            goodSuffix[length - 1 - suffix[i]] = length - 1 - i;
        }
    }

    // The first start at or after from where the pattern lies in the size units that unitAt
    // gives, or -1. The pattern is not empty.
    template <typename UnitAt>
    qsizetype FindIn(qsizetype size, qsizetype from, UnitAt unitAt) const {
        const auto length = static_cast<qsizetype>(units.size());
        const char16_t last = units.back();
        for (qsizetype start = std::max<qsizetype>(from, 0); start + length <= size;) {
            qsizetype i = length - 1;
            char16_t unit = unitAt(start + i);
            // Most places differ at the last unit already: the bad-character rule alone, which
            // the good-suffix rule never beats there, moves on. Where it moves by a unit or
            // two, each step would wait for the one before: a plain scan for the next unit
            // like the last one reads on several times faster.
            if (unit != last) {
                const qsizetype skip = badCharacter[unit & 0xFF];
                if (skip > 2) {
                    start += skip;
                    continue;
                }
                qsizetype end = start + length;
                while (end < size && unitAt(end) != last) {
                    ++end;
                }
                start = end - length + 1;
                continue;
            }
            while (unit == units[i]) {
                if (i == 0) {
                    return start;
                }
                --i;
                unit = unitAt(start + i);
            }
            start += std::max(goodSuffix[i], badCharacter[unit & 0xFF] - (length - 1 - i));
        }
        return -1;
    }
};

}  // namespace

// The text, and the pattern of its folded units for each direction of reading.
struct TextMatcher::Tables {
    QString text;
    Pattern forwards;
    Pattern backwards;

    static std::u16string Folded(const QString& text) {
        std::u16string folded(static_cast<std::size_t>(text.size()), u'\0');
        for (qsizetype i = 0; i < text.size(); ++i) {
            folded[static_cast<std::size_t>(i)] = FoldedUnit(text, i);
        }
        return folded;
    }

    explicit Tables(const QString& matched)
        : text(matched),
          forwards(Folded(matched)),
          backwards(std::u16string(forwards.units.rbegin(), forwards.units.rend())) {}
};

TextMatcher::TextMatcher(const QString& text) : m_tables(std::make_shared<const Tables>(text)) {}

const QString& TextMatcher::Text() const { return m_tables->text; }

qsizetype TextMatcher::FirstFrom(QStringView line, qsizetype column) const {
    return m_tables->forwards.FindIn(line.size(), column,
                                     [line](qsizetype index) { return FoldedUnit(line, index); });
}

qsizetype TextMatcher::LastBefore(QStringView line, qsizetype column) const {
    // The reversed text in the line read from column back: its first match is the last one.
    const QStringView before = line.first(std::clamp<qsizetype>(column, 0, line.size()));
    const qsizetype size = before.size();
    const qsizetype start = m_tables->backwards.FindIn(
        size, 0, [before, size](qsizetype index) { return FoldedUnit(before, size - 1 - index); });
    return start < 0 ? -1 : size - start - Text().size();
}

QList<QPair<qsizetype, qsizetype>> TextMatcher::MatchesIn(QStringView lineText) const {
    QList<QPair<qsizetype, qsizetype>> matches;
    if (IsEmpty()) {
        return matches;
    }
    const qsizetype length = Text().size();
    for (qsizetype start = FirstFrom(lineText, 0); start >= 0;
         start = FirstFrom(lineText, start + length)) {
        matches.append({start, length});
    }
    return matches;
}

bool TextMatcher::IsIn(QStringView lineText) const {
    return !IsEmpty() && FirstFrom(lineText, 0) >= 0;
}

std::optional<TextMatcher::Match> TextMatcher::FindNext(qsizetype lineCount,
                                                        const LineText& lineText, Position from,
                                                        Position to, Direction direction) const {
    Search search(*this, lineCount, from, to, direction);
    search.Run(lineText, QDeadlineTimer(QDeadlineTimer::Forever));
    return search.Result();
}

TextMatcher::Search::Search(const TextMatcher& matcher, qsizetype lineCount, Position from,
                            Position to, Direction direction)
    : m_matcher(matcher),
      m_lineCount(lineCount),
      m_from(from),
      m_to(to),
      m_direction(direction),
      m_bEnded(matcher.IsEmpty() || lineCount <= 0) {
    if (!m_bEnded) {
        const bool older = direction == Direction::Older;
        m_first = std::clamp<qsizetype>(older ? from.line : to.line, 0, lineCount - 1);
    }
}

bool TextMatcher::Search::Run(const LineText& lineText, QDeadlineTimer deadline) {
    const bool older = m_direction == Direction::Older;
    const qsizetype step = older ? -1 : 1;
    // How many steps reach the first or last line; any further step has wrapped.
    const qsizetype stepsToEdge = older ? m_first : m_lineCount - 1 - m_first;
    qsizetype unread = kUnitsBetweenClockReads;
    // The line of the span first, from the span on; then every line once, that one whole last.
    while (!m_bEnded) {
        if (m_steps > m_lineCount) {
            m_bEnded = true;
            break;
        }
        if (unread <= 0) {
            unread = kUnitsBetweenClockReads;
            if (deadline.hasExpired()) {
                return false;
            }
        }
        const qsizetype line =
            ((m_first + step * m_steps) % m_lineCount + m_lineCount) % m_lineCount;
        const QString text = lineText(line);
        const bool spanLine = m_steps == 0;
        const qsizetype column =
            older ? m_matcher.LastBefore(text, spanLine ? m_from.column : text.size())
                  : m_matcher.FirstFrom(text, spanLine ? m_to.column : 0);
        if (column >= 0) {
            m_result = Match{line, column, m_matcher.Text().size(), m_steps > stepsToEdge};
            m_bEnded = true;
        }
        ++m_steps;
        // A line costs something to fetch however short it is.
        unread -= text.size() + 64;
    }
    return true;
}
