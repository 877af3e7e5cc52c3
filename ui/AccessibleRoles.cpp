/*
 * Makes Qt's accessibility report a plain widget that has a focus proxy as never focused, by a
 * factory that answers for such widgets and returns null for others, leaving them to Qt's
 * remaining factories.
 */
#include "ui/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// A widget that passes its focus on: the one it passes it to reports the focus.
class FocusPassingAccessible : public QAccessibleWidget {
  public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        return state;
    }
};

QAccessibleInterface* MakeAccessible(const QString& key, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // Qt asks with each class name from the most derived up, so subclasses also get here unless
    // claimed under their own name.
    if (key == QLatin1String("QWidget") && widget->focusProxy()) {
        return new FocusPassingAccessible(widget);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
