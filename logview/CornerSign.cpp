#include "logview/CornerSign.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace {

// Room between the sign and the edges of the viewport, in pixels.
constexpr int kInset = 4;

}  // namespace

CornerSign::CornerSign(QAbstractScrollArea* area, Qt::Corner corner)
    : QLabel(area), m_pArea(area), m_corner(corner) {
    // A child of the area rather than of its viewport, which may scroll its children.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setFrameShape(QFrame::Box);
    setMargin(2);
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    hide();
}

void CornerSign::ShowText(const QString& text) {
    setText(text);
    adjustSize();
    Place();
    raise();
    show();
}

void CornerSign::Place() {
    const QRect viewport = m_pArea->viewport()->geometry();
    const bool right = m_corner == Qt::TopRightCorner || m_corner == Qt::BottomRightCorner;
    const bool bottom = m_corner == Qt::BottomLeftCorner || m_corner == Qt::BottomRightCorner;
    move(right ? viewport.right() + 1 - kInset - width() : viewport.left() + kInset,
         bottom ? viewport.bottom() + 1 - kInset - height() : viewport.top() + kInset);
}

bool CornerSign::eventFilter(QObject* watched, QEvent* event) {
    // The viewport changes size without the area when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        Place();
    }
    return QLabel::eventFilter(watched, event);
}
