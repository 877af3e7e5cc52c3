#include "ui/widgets/PauseSign.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace {

// Room between the sign and the edges of the viewport, in pixels.
constexpr int kInset = 4;

}  // namespace

PauseSign::PauseSign(QAbstractScrollArea* area) : QLabel(area), m_pArea(area) {
    setObjectName(QStringLiteral("pauseSign"));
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

void PauseSign::ShowCount(qsizetype count) {
    setText(QStringLiteral("一時停止中 (+%1 行) — Scroll Lock で再開").arg(count));
    adjustSize();
    Place();
    raise();
    show();
}

void PauseSign::Place() {
    const QRect viewport = m_pArea->viewport()->geometry();
    move(viewport.right() + 1 - kInset - width(), viewport.bottom() + 1 - kInset - height());
}

bool PauseSign::eventFilter(QObject* watched, QEvent* event) {
    // The viewport changes size without the area when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        Place();
    }
    return QLabel::eventFilter(watched, event);
}
