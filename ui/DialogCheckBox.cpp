/*
 * Makes hit testing accept every point in the check box's rectangle.
 */
#include "ui/DialogCheckBox.h"

bool DialogCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }
