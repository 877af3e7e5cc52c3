#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// Which of Qt's window-system plugins the program asks for. Only on X11 can a window place
// itself and stay above others; a native Wayland client can do neither.
struct DisplayPlatform {
    // What QT_QPA_PLATFORM is set to; empty when it is left as it is.
    std::string qtPlatform;
    // True when the window will run where it can neither be placed nor kept on top.
    bool placementUnavailable = false;
};

// The value of an environment variable; nullopt when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;

// The choice for an environment: the user's own QT_QPA_PLATFORM is kept; else a reachable
// X display (DISPLAY, as XWayland gives) is used through xcb; else a Wayland session runs
// natively without placement.
DisplayPlatform ChooseDisplayPlatform(const EnvironmentLookup& variable);

// Applies the choice for this process's environment and says on standard error when the
// window cannot be placed. Must run before the QApplication is made.
void SelectDisplayPlatform();

}  // namespace desktop
