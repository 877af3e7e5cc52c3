#pragma once

#include <QColor>
#include <QString>
#include <QStringView>
#include <deque>
#include <memory>
#include <vector>

// How a run of the log view looks. An invalid colour or a size of 0 takes the view's own:
// its text colour, no background of the run's own, its font size.
struct LogRunStyle {
    QColor text;
    QColor back;
    double pointSize = 0;
    bool operator==(const LogRunStyle&) const = default;
};

// A run of one display line: its first column (UTF-16 code units), its length and the index
// of its style in the model's table.
struct LogRun {
    qsizetype start;
    qsizetype length;
    int style;
    bool operator==(const LogRun&) const = default;
};

// The text of the log view and the style of its runs, with no display. Text only ever grows
// at the end; a line feed, a CR, U+2028 and U+2029 start a new display
// line. Beyond kMaxLines display
// lines or kMaxCharacters characters (each line counted with its line break) the oldest
// whole lines go. There is always at least one display line: the last one, which the next
// append continues, perhaps empty. A line that no longer grows is kept in one block, as
// Latin-1 bytes when all its characters fit in them.
class LogModel {
  public:
    static constexpr qsizetype kMaxLines = 100000;
    static constexpr qsizetype kMaxCharacters = 16 << 20;

    LogModel();
    ~LogModel();
    LogModel(const LogModel&) = delete;
    LogModel& operator=(const LogModel&) = delete;

    // Appends text in style at the end; adjacent runs of one style make one run. Empty text
    // changes nothing.
    void Append(QStringView text, const LogRunStyle& style);
    // Empties the text and the style table; the count of dropped lines goes on.
    void Clear();

    qsizetype LineCount() const { return static_cast<qsizetype>(m_lines.size()) + 1; }
    // line: 0 (the oldest kept) to LineCount() - 1.
    QString LineText(qsizetype line) const;
    qsizetype LineLength(qsizetype line) const;
    // Appends the columns [from, end) of line's text to text, copying them once.
    void AppendLineText(qsizetype line, qsizetype from, qsizetype end, QString* text) const;
    // The non-empty runs of line, in order, covering its whole text.
    std::vector<LogRun> Runs(qsizetype line) const;
    const LogRunStyle& Style(int index) const { return m_styles[static_cast<std::size_t>(index)]; }
    int StyleCount() const { return static_cast<int>(m_styles.size()); }

    // Characters held, each display line counted with one for its line break.
    qint64 CharacterCount() const { return m_characterCount; }
    // Where line starts in the whole text, lines joined by one line break each.
    qint64 LineOffset(qsizetype line) const;
    // The line holding offset of the whole text (the last line for an offset past the end).
    qsizetype LineAtOffset(qint64 offset) const;
    // Display lines dropped off the top since the model was made; LineNumber() is lasting
    // across drops and clears, line indexes are not.
    qint64 DroppedCount() const { return m_droppedCount; }
    qint64 LineNumber(qsizetype line) const { return m_droppedCount + line; }

    // While on, the text of the lines that drop off the top (each with its line break) is
    // gathered for TakeDroppedText.
    void GatherDroppedText(bool gather) { m_bGatherDropped = gather; }
    QString TakeDroppedText();

  private:
    // A line that no longer grows: one block of its runs and its text.
    struct StoredLine {
        qint64 offset;  // in all the text appended since the model was made
        std::unique_ptr<std::uint32_t[]> data;
    };

    void StartLine();
    void DropOldest();
    int StyleIndex(const LogRunStyle& style);
    StoredLine Store() const;

    std::deque<StoredLine> m_lines;
    // The last display line, the one appends go to.
    QString m_openText;
    std::vector<LogRun> m_openRuns;
    qint64 m_openOffset = 0;

    std::vector<LogRunStyle> m_styles;
    qint64 m_characterCount = 1;
    qint64 m_droppedCount = 0;
    bool m_bGatherDropped = false;
    QString m_droppedText;
};
