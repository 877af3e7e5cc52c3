#include "desktop/screenarea.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace desktop {

namespace {

// The strip along the top of a frame that must show for the window to be dragged: about a
// title bar's height, and enough of its width to grab.
constexpr int kTitleBarHeight = 24;
constexpr int kGrabWidth = 64;

bool ShowsTitleBar(const QRect& area, const QRect& frame) {
    const int left = std::max(area.left(), frame.left());
    const int right = std::min(area.right(), frame.right());
    return frame.top() >= area.top() && frame.top() + kTitleBarHeight <= area.bottom() + 1 &&
           right - left + 1 >= std::min(kGrabWidth, frame.width());
}

// One side of the frame: cut to the area's extent when longer, and then moved inside it;
// moved inside it too when it shows on no screen.
void Fit(int& start, int& length, int areaStart, int areaLength, int minimum, bool moveInside) {
    if (length > areaLength) {
        length = std::max(areaLength, minimum);
        moveInside = true;
    }
    if (moveInside) {
        start = std::clamp(start, areaStart, std::max(areaStart, areaStart + areaLength - length));
    }
}

}  // namespace

QRect KeptOnScreen(const QRect& frame, const QSize& minimum) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) {
        return frame;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto showing = std::find_if(screens.begin(), screens.end(), [&frame](QScreen* screen) {
        return ShowsTitleBar(screen->availableGeometry(), frame);
    });
    const bool lost = showing == screens.end();
    const QRect area = (lost ? primary : *showing)->availableGeometry();
    int left = frame.left();
    int top = frame.top();
    int width = frame.width();
    int height = frame.height();
    Fit(left, width, area.left(), area.width(), minimum.width(), lost);
    Fit(top, height, area.top(), area.height(), minimum.height(), lost);
    return {left, top, width, height};
}

}  // namespace desktop
