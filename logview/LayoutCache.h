#pragma once

#include <QColor>
#include <QFont>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "logview/LogModel.h"

class LogRow;
class QWidget;
class StyleFonts;

// What a log view has laid out and measured of its model's lines: each style's font, the rows
// laid out and the heights of lines measured, by line number, kept for the lines the view
// says to keep, and the widest row laid out since the cache was last reset. It only answers
// for lines and lays out nothing it is not asked for.
class LayoutCache {
  public:
    // A row's height and the ascent of its baseline, from the metrics of its runs' fonts.
    struct RowMetrics {
        int height;
        int ascent;
    };

    // For the lines of model, laid out for viewport in font, the view's; both must outlive it.
    LayoutCache(const LogModel& model, QWidget* viewport, const QFont& font);
    ~LayoutCache();
    LayoutCache(const LayoutCache&) = delete;
    LayoutCache& operator=(const LayoutCache&) = delete;

    // The laid-out row of line, made when missing with base as the view's background.
    const LogRow& Row(qsizetype line, const QColor& base) const;
    // Height and ascent of line from the metrics of its runs' fonts, without laying it out: a
    // row of one font is as tall as the font's line spacing.
    const RowMetrics& Metrics(qsizetype line) const;
    // The widest row laid out since the last reset, the rows kept now included.
    qreal Widest() const;
    // Whether a row kept is wider than any the view was told of (Widest, last asked).
    bool GrewWider() const;

    // Lines from firstChangedNumber on are new or changed, and lines dropped went off the top:
    // their rows and metrics go, except that the row of firstChangedNumber takes the text
    // appended to it, unless its font changed.
    void ForgetChanged(qint64 firstChangedNumber);
    // Keeps only the rows and metrics of the line numbers kept says to keep.
    void KeepOnly(const std::function<bool(qint64 number)>& kept) const;
    // Forgets every row: they leave out the runs' backgrounds of the view's colour, which
    // changed. The metrics stay.
    void ForgetRows() { m_rows.clear(); }
    // Starts anew for font, the view's new font or style: nothing laid out or measured.
    void Reset(const QFont& font);

  private:
    // The font a line of runs is laid out in: theirs when they are all of one size, otherwise
    // the view's.
    const QFont& RowFont(const std::vector<LogRun>& runs) const;

    const LogModel& m_model;
    QWidget* m_pViewport;
    QFont m_font;
    std::unique_ptr<StyleFonts> m_pStyleFonts;
    mutable std::unordered_map<qint64, std::unique_ptr<LogRow>> m_rows;
    mutable std::unordered_map<qint64, RowMetrics> m_metrics;
    // The widest row laid out and let go since the last reset, and the widest told.
    mutable qreal m_widest = 0;
};
