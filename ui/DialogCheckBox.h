#pragma once

#include <QCheckBox>

// A check box that toggles wherever its place is clicked, not only on its box and its text.
class DialogCheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    bool hitButton(const QPoint& pos) const override;
};
