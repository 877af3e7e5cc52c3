/*
 * Pins a sign to the bottom right corner and rebuilds its text around each count.
 */
#include "logview/PauseSign.h"

PauseSign::PauseSign(QAbstractScrollArea* area) : CornerSign(area, Qt::BottomRightCorner) {
    setObjectName(QStringLiteral("pauseSign"));
}

void PauseSign::ShowCount(qsizetype count) {
    ShowText(QStringLiteral("一時停止中 (+%1 行) — Scroll Lock で再開").arg(count));
}
