/*
 * Decides on a Qt platform from environment variables and applies it to the process. The decision
 * sees the environment only through the lookup it is given, so it can be run on made-up values.
 */
#include "desktop/displayplatform.h"

#include <cstdio>
#include <cstdlib>

namespace desktop {

namespace {

// A variable set to an empty string counts as unset.
bool IsSet(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

DisplayPlatform ChooseDisplayPlatform(const EnvironmentLookup& variable) {
    if (IsSet(variable("QT_QPA_PLATFORM"))) {
        return {};
    }
    // Tested before Wayland, so a session that offers both displays gets xcb.
    if (IsSet(variable("DISPLAY"))) {
        return {"xcb", false};
    }
    const bool wayland =
        IsSet(variable("WAYLAND_DISPLAY")) || variable("XDG_SESSION_TYPE") == "wayland";
    return {{}, wayland};
}

void SelectDisplayPlatform() {
    const DisplayPlatform choice = ChooseDisplayPlatform([](std::string_view name) {
        // A string_view need not end in a null character, which getenv requires, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    if (!choice.qtPlatform.empty()) {
        setenv("QT_QPA_PLATFORM", choice.qtPlatform.c_str(), 1);
    }
    if (choice.placementUnavailable) {
        std::fputs(
            "quorvel: no X display (DISPLAY is unset): running on Wayland, where the window's "
            "stored position and size and 常に前面 (always on top) are not available\n",
            stderr);
    }
}

}  // namespace desktop
