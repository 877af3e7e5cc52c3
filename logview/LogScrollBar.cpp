#include "logview/LogScrollBar.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace {

// How far from a mark, in pixels, a click still takes it.
constexpr int kMarkReach = 2;
// The marks' height and their room from the bar's sides.
constexpr int kMarkHeight = 2;
constexpr int kMarkInset = 2;
// Qt's raster engine splits a fill over its thread pool once it spans some 96 device pixel rows
// or more; the bar is drawn in strips this many rows high, which it fills on the calling thread.
constexpr int kStripDeviceRows = 32;

}  // namespace

LogScrollBar::LogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

LogScrollBar::Look LogScrollBar::LookOf(const QStyleOptionSlider& option) const {
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        option.sliderValue == option.minimum, option.sliderValue == option.maximum};
}

bool LogScrollBar::LooksAlike(int maximum, int value) const {
    QStyleOptionSlider now;
    initStyleOption(&now);
    QStyleOptionSlider other = now;
    other.minimum = 0;
    other.maximum = maximum;
    other.sliderPosition = value;
    other.sliderValue = value;
    return LookOf(other) == LookOf(now);
}

void LogScrollBar::sliderChange(SliderChange change) {
    // Paging through a long log moves the slider by less than a pixel at most steps: the bar
    // is repainted only when it shows the change.
    if (change != SliderOrientationChange && m_painted) {
        QStyleOptionSlider now;
        initStyleOption(&now);
        if (LookOf(now) == *m_painted) {
            return;
        }
    }
    QScrollBar::sliderChange(change);
}

void LogScrollBar::paintEvent(QPaintEvent* event) {
    QStyleOptionSlider now;
    initStyleOption(&now);
    m_painted = LookOf(now);
    // The style fills the groove and the slider with gradients. Drawn whole, such a fill is split
    // over Qt's thread pool, which wakes a dozen threads at each repaint while the slider
    // shrinks under a growing log; drawn strip by strip, the bar looks the same and no other
    // thread runs. The states are those QScrollBar paints: the control under the pointer, and
    // the one pressed, sunken while the pointer is on it (the slider all the while).
    now.subControls = QStyle::SC_All;
    const QStyle::SubControl under =
        underMouse() ? style()->hitTestComplexControl(QStyle::CC_ScrollBar, &now,
                                                      mapFromGlobal(QCursor::pos()), this)
                     : QStyle::SC_None;
    if (m_pressed != QStyle::SC_None) {
        now.activeSubControls = m_pressed;
        if (!m_pointerOutside) {
            now.state |= QStyle::State_Sunken;
        }
    } else {
        now.activeSubControls = under;
    }
    QPainter painter(this);
    const QRect area = event->rect();
    const qreal ratio = devicePixelRatioF();
    const int stripRows = std::max(1, static_cast<int>(kStripDeviceRows / ratio));
    // Each strip is drawn into an image of its own height, which bounds every fill the style
    // makes (it may set clips of its own), and is then copied as it is.
    const QSize stripPixels = (QSizeF(area.width(), stripRows) * ratio).toSize();
    if (m_strip.size() != stripPixels) {
        m_strip = QImage(stripPixels, QImage::Format_ARGB32_Premultiplied);
        m_strip.setDevicePixelRatio(ratio);
    }
    for (int top = area.top(); top <= area.bottom(); top += stripRows) {
        m_strip.fill(palette().color(QPalette::Window));
        QPainter strip(&m_strip);
        strip.translate(-area.left(), -top);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &now, &strip, this);
        strip.end();
        painter.drawImage(QPoint(area.left(), top), m_strip);
    }
    if (m_markRows.empty()) {
        return;
    }
    const int width = this->width() - 2 * kMarkInset;
    // Over the groove and the slider alike: the highlight colour stands out from both, the
    // stronger mark in full, the others in part.
    QColor weak = palette().color(QPalette::Highlight);
    weak.setAlpha(150);
    for (const int row : m_markRows) {
        painter.fillRect(QRect(kMarkInset, row, width, kMarkHeight), weak);
    }
    if (m_selectedRow >= 0) {
        painter.fillRect(QRect(0, m_selectedRow - 1, this->width(), kMarkHeight + 2),
                         palette().color(QPalette::Highlight));
    }
}

QRect LogScrollBar::Groove() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
}

void LogScrollBar::SetMarks(const std::vector<qsizetype>& lines, qsizetype lineCount,
                            qsizetype selected) {
    m_lines = lines;
    m_lineCount = lineCount;
    m_selected = selected;
    PlaceMarks();
}

void LogScrollBar::PlaceMarks() {
    const QRect groove = Groove();
    const qint64 room = std::max(1, groove.height() - kMarkHeight);
    const qint64 last = std::max<qsizetype>(1, m_lineCount - 1);
    const auto rowOf = [&](qsizetype line) {
        return groove.top() + static_cast<int>(line * room / last);
    };
    std::vector<int> rows;
    std::vector<qsizetype> firstLines;
    for (const qsizetype line : m_lines) {
        const int row = rowOf(line);
        if (rows.empty() || rows.back() != row) {
            rows.push_back(row);
            firstLines.push_back(line);
        }
    }
    const int selectedRow = m_selected >= 0 ? rowOf(m_selected) : -1;
    m_markLines = std::move(firstLines);
    if (rows != m_markRows || selectedRow != m_selectedRow) {
        m_markRows = std::move(rows);
        m_selectedRow = selectedRow;
        update();
    }
}

void LogScrollBar::resizeEvent(QResizeEvent* event) {
    QScrollBar::resizeEvent(event);
    PlaceMarks();
}

void LogScrollBar::mousePressEvent(QMouseEvent* event) {
    const int y = event->position().toPoint().y();
    const auto near = std::lower_bound(m_markRows.begin(), m_markRows.end(), y - kMarkReach);
    if (event->button() == Qt::LeftButton && near != m_markRows.end() && *near <= y + kMarkReach) {
        emit markClicked(m_markLines[static_cast<std::size_t>(near - m_markRows.begin())]);
        event->accept();
        return;
    }
    QScrollBar::mousePressEvent(event);
    if (event->isAccepted() && m_pressed == QStyle::SC_None) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        m_pressed = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option,
                                                   event->position().toPoint(), this);
        m_pointerOutside = false;
        update();
    }
}

void LogScrollBar::mouseMoveEvent(QMouseEvent* event) {
    QScrollBar::mouseMoveEvent(event);
    // A pressed arrow or page area is drawn raised while the pointer is off it; the slider
    // follows the pointer.
    if (m_pressed == QStyle::SC_None || m_pressed == QStyle::SC_ScrollBarSlider) {
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const bool outside =
        style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, event->position().toPoint(),
                                       this) != m_pressed;
    if (outside != m_pointerOutside) {
        m_pointerOutside = outside;
        update();
    }
}

void LogScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    if (event->buttons() == Qt::NoButton && m_pressed != QStyle::SC_None) {
        m_pressed = QStyle::SC_None;
        update();
    }
}
