#pragma once

#include "logview/CornerSign.h"

// A sign over the bottom right corner of a scroll area's viewport that says following is
// paused, how many lines have arrived since and how to go on:
// "一時停止中 (+123 行) — Scroll Lock で再開".
class PauseSign : public CornerSign {
    Q_OBJECT

  public:
    explicit PauseSign(QAbstractScrollArea* area);

    // Shows the sign with the number of lines that have arrived.
    void ShowCount(qsizetype count);
};
