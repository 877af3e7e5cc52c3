#pragma once

#include <QLabel>

class QAbstractScrollArea;

// A small sign over a corner of a scroll area's viewport, keeping to it as the area changes
// size. Its text is also what a screen reader reads; clicks go through it to the area.
class CornerSign : public QLabel {
    Q_OBJECT

  public:
    // The sign is a child of area, hidden until ShowText.
    CornerSign(QAbstractScrollArea* area, Qt::Corner corner);

    // Shows the sign with text.
    void ShowText(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Place();

    QAbstractScrollArea* m_pArea;
    Qt::Corner m_corner;
};
