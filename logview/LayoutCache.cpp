/*
 * Lays out and measures lines on demand and keeps the results under their lasting line numbers, so
 * that they stay valid when lines drop off the top and indexes shift. Row and Metrics fill their
 * maps separately, so a line can be measured without being laid out. After the model changes,
 * ForgetChanged must run before further lookups, or stale entries would be served. KeepOnly trims
 * both maps, while Reset discards everything along with the style fonts.
 */
#include "logview/LayoutCache.h"

#include <QWidget>
#include <algorithm>

#include "logview/LogRow.h"
#include "logview/StyleFonts.h"

LayoutCache::LayoutCache(const LogModel& model, QWidget* viewport, const QFont& font)
    : m_model(model),
      m_pViewport(viewport),
      m_font(font),
      m_pStyleFonts(std::make_unique<StyleFonts>(model, font, viewport)) {}

LayoutCache::~LayoutCache() = default;

const LogRow& LayoutCache::Row(qsizetype line, const QColor& base) const {
    auto& row = m_rows[m_model.LineNumber(line)];
    // The base colour counts only when the row is made; a kept row ignores a different one until
    // it is forgotten.
    if (!row) {
        const std::vector<LogRun> runs = m_model.Runs(line);
        row = std::make_unique<LogRow>(m_model.LineText(line), runs, m_model, RowFont(runs),
                                       m_pViewport, *m_pStyleFonts, base);
    }
    return *row;
}

// A line of one size in the font its style's rows share: its runs then resolve no font of
// their own while it is laid out.
const QFont& LayoutCache::RowFont(const std::vector<LogRun>& runs) const {
    if (runs.empty()) {
        return m_font;
    }
    const qreal size = m_pStyleFonts->Of(runs.front().style).font.pointSizeF();
    const bool oneSize = std::all_of(runs.begin(), runs.end(), [this, size](const LogRun& run) {
        return m_pStyleFonts->Of(run.style).font.pointSizeF() == size;
    });
    return oneSize ? m_pStyleFonts->Of(runs.front().style).font : m_font;
}

const LayoutCache::RowMetrics& LayoutCache::Metrics(qsizetype line) const {
    // One lookup both finds and inserts: a new entry starts zeroed, so each path below must fill
    // it before returning.
    const auto [it, added] = m_metrics.try_emplace(m_model.LineNumber(line));
    if (!added) {
        return it->second;
    }
    const std::vector<LogRun> runs = m_model.Runs(line);
    if (runs.empty()) {
        const StyleFonts::StyleFont& viewFont = m_pStyleFonts->Of(-1);
        it->second = {viewFont.lineSpacing, viewFont.ascent};
        return it->second;
    }
    // Runs of several sizes share the baseline: the highest ascent above it, the deepest rest
    // below it.
    int ascent = 0;
    int below = 0;
    for (const LogRun& run : runs) {
        const StyleFonts::StyleFont& styleFont = m_pStyleFonts->Of(run.style);
        ascent = std::max(ascent, styleFont.ascent);
        below = std::max(below, styleFont.lineSpacing - styleFont.ascent);
    }
    // Ascent 12 of spacing 18 beside ascent 15 of spacing 19 gives 15 + 6 = 21, taller than either
    // font alone.
    it->second = {ascent + below, ascent};
    return it->second;
}

qreal LayoutCache::Widest() const {
    for (const auto& [number, row] : m_rows) {
        m_widest = std::max(m_widest, row->Width());
    }
    return m_widest;
}

// A row's width is partly estimated until its pieces are laid out, so a kept row can widen after
// Widest was asked.
bool LayoutCache::GrewWider() const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [this](const auto& entry) { return entry.second->Width() > m_widest; });
}

void LayoutCache::ForgetChanged(qint64 firstChangedNumber) {
    const qint64 dropped = m_model.DroppedCount();
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const qint64 number = it->first;
        // With 5 lines dropped and 9 the first changed, rows 5 to 8 stay, row 9 may grow and all
        // others go. This also keeps the index computed below from being negative.
        if (number > firstChangedNumber || number < dropped) {
            it = m_rows.erase(it);
            continue;
        }
        if (number == firstChangedNumber) {
            const qsizetype line = static_cast<qsizetype>(number - dropped);
            const std::vector<LogRun> runs = m_model.Runs(line);
            // Grow keeps the row's font, so a row whose appended run brings in another size has to
            // be made anew.
            if (it->second->Font() != RowFont(runs)) {
                it = m_rows.erase(it);
                continue;
            }
            it->second->Grow(m_model.LineText(line), runs);
        }
        ++it;
    }
    // The line appended to may have taken runs of other sizes.
    std::erase_if(m_metrics, [firstChangedNumber, dropped](const auto& entry) {
        return entry.first >= firstChangedNumber || entry.first < dropped;
    });
}

void LayoutCache::KeepOnly(const std::function<bool(qint64 number)>& kept) const {
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const bool keep = kept(it->first);
        if (!keep) {
            // The width is saved before the row goes, so that Widest does not shrink when rows are
            // let go here.
            m_widest = std::max(m_widest, it->second->Width());
        }
        it = keep ? std::next(it) : m_rows.erase(it);
    }
    std::erase_if(m_metrics, [&kept](const auto& entry) { return !kept(entry.first); });
}

void LayoutCache::Reset(const QFont& font) {
    m_rows.clear();
    m_metrics.clear();
    m_font = font;
    m_pStyleFonts = std::make_unique<StyleFonts>(m_model, font, m_pViewport);
    m_widest = 0;
}
