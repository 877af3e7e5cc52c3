#pragma once

#include <QLabel>

class QAbstractScrollArea;

// A small sign over the bottom right corner of a scroll area's viewport that says following
// is paused, how many lines have arrived since and how to go on:
// "一時停止中 (+123 行) — Scroll Lock で再開". Its text is also what a screen reader reads;
// clicks go through it to the area.
class PauseSign : public QLabel {
    Q_OBJECT

  public:
    // The sign is a child of area and keeps to its corner as the area changes size.
    explicit PauseSign(QAbstractScrollArea* area);

    // Shows the sign with the number of lines that have arrived.
    void ShowCount(qsizetype count);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Place();

    QAbstractScrollArea* m_pArea;
};
