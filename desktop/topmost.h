#pragma once

class QWidget;

namespace desktop {

// Keeps the top-level window above all other windows (the window manager's above state) or
// puts it back among the others. The window is neither moved, resized, hidden nor made anew.
void SetTopmost(QWidget* window, bool topmost);

}  // namespace desktop
