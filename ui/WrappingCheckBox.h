#pragma once

#include <QCheckBox>

// A check box whose text goes on in further lines when its place is too narrow for one line,
// as long Japanese texts are in a dialog laid out for another font.
class WrappingCheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole control toggles, wherever its text happens to end.
    bool hitButton(const QPoint& pos) const override;
};
