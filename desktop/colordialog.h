#pragma once

#include <QColor>
#include <optional>

class QWidget;

namespace desktop {

// Runs the colour dialog modally over owner with initial selected. The custom colours start
// afresh at every call: the first one is initial, the others white. The chosen colour, or
// nothing when the user cancelled.
std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial);

}  // namespace desktop
