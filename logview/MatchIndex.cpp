/*
 * Keeps matches as line numbers that survive drops and turns them into indexes only when asked, by
 * subtracting the lines dropped so far. Reset starts the count over; Update must follow a model
 * change before CountOn resumes or results are read, since stale numbers would give negative
 * indexes. CountOn moves m_next up to the last line, whose own result stays in two flags.
 */
#include "logview/MatchIndex.h"

#include <algorithm>

namespace {

// How many lines are searched between two looks at the deadline's clock.
constexpr qsizetype kLinesBetweenClockReads = 256;

}  // namespace

MatchIndex::MatchIndex(const LogModel& model) : m_model(model) {}

void MatchIndex::Reset(const TextMatcher& matcher) {
    m_matcher = matcher;
    m_numbers.clear();
    m_next = m_model.DroppedCount();
    m_bLastCounted = false;
    m_bLastMatches = false;
}

void MatchIndex::Update() {
    const qint64 dropped = m_model.DroppedCount();
    while (!m_numbers.empty() && m_numbers.front() < dropped) {
        m_numbers.pop_front();
    }
    // Drops can overtake the count; without this, CountOn would ask for a negative index.
    m_next = std::max(m_next, dropped);
    // The last line may have grown, or be a new one.
    m_bLastCounted = false;
    m_bLastMatches = false;
}

bool MatchIndex::CountOn(QDeadlineTimer deadline) {
    if (m_matcher.IsEmpty()) {
        return true;
    }
    const qint64 last = m_model.LineNumber(m_model.LineCount() - 1);
    for (qsizetype searched = 0; m_next < last; ++searched) {
        // The clock is first read after 256 lines, so even an expired deadline lets a call make
        // progress.
        if (searched == kLinesBetweenClockReads) {
            searched = 0;
            if (deadline.hasExpired()) {
                return false;
            }
        }
        const auto line = static_cast<qsizetype>(m_next - m_model.DroppedCount());
        if (m_matcher.IsIn(m_model.LineText(line))) {
            m_numbers.push_back(m_next);
        }
        ++m_next;
    }
    // m_next stays on this line, so once another follows it, the loop searches it again and stores
    // its number if it matches.
    if (!m_bLastCounted) {
        m_bLastMatches = m_matcher.IsIn(m_model.LineText(m_model.LineCount() - 1));
        m_bLastCounted = true;
    }
    return true;
}

bool MatchIndex::IsComplete() const {
    return m_matcher.IsEmpty() ||
           (m_bLastCounted && m_next == m_model.LineNumber(m_model.LineCount() - 1));
}

qsizetype MatchIndex::Count() const {
    return static_cast<qsizetype>(m_numbers.size()) + (m_bLastMatches ? 1 : 0);
}

qsizetype MatchIndex::Ordinal(qsizetype line) const {
    const qint64 number = m_model.LineNumber(line);
    if (line == m_model.LineCount() - 1) {
        return m_bLastMatches ? Count() : 0;
    }
    const auto found = std::lower_bound(m_numbers.begin(), m_numbers.end(), number);
    // With 100, 105 and 109 stored, 105 gives 2, while 106 lands on 109 and gives 0.
    return found != m_numbers.end() && *found == number ? found - m_numbers.begin() + 1 : 0;
}

std::vector<qsizetype> MatchIndex::Lines() const {
    std::vector<qsizetype> lines;
    lines.reserve(static_cast<std::size_t>(Count()));
    const qint64 dropped = m_model.DroppedCount();
    for (const qint64 number : m_numbers) {
        lines.push_back(static_cast<qsizetype>(number - dropped));
    }
    if (m_bLastMatches) {
        lines.push_back(m_model.LineCount() - 1);
    }
    return lines;
}
