#pragma once

#include <optional>

#include "settings/SettingsData.h"

class QWidget;

namespace platform {

// Runs the colour dialog modally over owner with initial selected. The custom colours start
// afresh at every call: the first one is initial, the others white. The chosen colour, or
// nothing when the user cancelled.
std::optional<COLORREF> ChooseColor(QWidget* owner, COLORREF initial);

}  // namespace platform
