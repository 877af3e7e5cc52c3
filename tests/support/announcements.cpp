#include "support/announcements.h"

#include <QAccessible>
#include <QApplication>

Announcements::Announcements() { qApp->installEventFilter(this); }

bool Announcements::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("announcer")) {
        QAccessibleInterface* sign = QAccessible::queryAccessibleInterface(watched);
        if (sign->role() == QAccessible::Notification) {
            said << sign->text(QAccessible::Name);
        }
    }
    return false;
}
