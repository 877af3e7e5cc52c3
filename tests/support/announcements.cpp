/*
 * An application-wide event filter appends the accessible name of each shown "announcer" with the
 * Notification role to said, and returns false so that delivery goes on unchanged.
 */
#include "support/announcements.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>

Announcements::Announcements() { qApp->installEventFilter(this); }

bool Announcements::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("announcer")) {
        QAccessibleInterface* sign = QAccessible::queryAccessibleInterface(watched);
        if (sign && sign->role() == QAccessible::Notification) {
            said << sign->text(QAccessible::Name);
        }
    }
    return false;
}
