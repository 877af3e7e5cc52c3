#include "desktop/topmost.h"

#include <QWidget>
#include <QWindow>

namespace desktop {

void SetTopmost(QWidget* window, bool topmost) {
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    // QWidget::setWindowFlags would unmap and map the window again, and the window manager
    // may place it anew; the native window takes the new state while it stays mapped.
    window->overrideWindowFlags(flags);
    if (QWindow* handle = window->windowHandle()) {
        handle->setFlags(flags);
    }
}

}  // namespace desktop
