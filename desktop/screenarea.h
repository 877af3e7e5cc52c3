#pragma once

#include <QRect>
#include <QSize>

namespace desktop {

// Where a window whose outer frame was stored as frame can open so that the user can reach it:
// no larger than the available area (without panels) of the screen it opens on, nor smaller
// than minimum, and moved into that area along any side that had to be cut. When the top of
// the frame, where the title bar is, would show on no screen (a screen that is gone, edges far
// out), the window opens on the primary screen, as near its stored place as fits.
QRect KeptOnScreen(const QRect& frame, const QSize& minimum);

}  // namespace desktop
