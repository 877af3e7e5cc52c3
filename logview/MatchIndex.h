#pragma once

#include <QDeadlineTimer>
#include <deque>
#include <vector>

#include "logview/LogModel.h"
#include "logview/TextMatcher.h"

// The lines of a model that hold a text, counted in slices of time and kept as the model
// changes: new lines are searched as they arrive, dropped lines leave the count, and only the
// last line, the one appends continue, is searched again.
class MatchIndex {
  public:
    // model must outlive the index.
    explicit MatchIndex(const LogModel& model);

    // Forgets every count and counts anew for matcher's text (none for an empty text).
    void Reset(const TextMatcher& matcher);
    // Takes in what the model changed since: lines dropped off the top (or all, by clearing),
    // lines added, the last line grown. Searches nothing yet.
    void Update();
    // Searches the lines not counted yet until they are all counted (true) or deadline passes.
    bool CountOn(QDeadlineTimer deadline);
    bool IsComplete() const;

    // How many lines hold the text, of those counted.
    qsizetype Count() const;
    // The place (1 = the oldest) of the line at index among those holding the text; 0 when it
    // holds none or is not counted yet.
    qsizetype Ordinal(qsizetype line) const;
    // The indexes of the lines that hold the text, oldest first.
    std::vector<qsizetype> Lines() const;

  private:
    const LogModel& m_model;
    TextMatcher m_matcher;
    // Line numbers (lasting across drops) of the lines before the last that hold the text;
    // every line numbered below m_next is counted. The last line is searched apart, as it
    // may still grow.
    std::deque<qint64> m_numbers;
    qint64 m_next = 0;
    bool m_bLastCounted = false;
    bool m_bLastMatches = false;
};
