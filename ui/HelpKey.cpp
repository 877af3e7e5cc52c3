#include "ui/HelpKey.h"

#include <QCoreApplication>
#include <QShortcut>
#include <QWidget>

QEvent::Type HelpRequestType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void AddHelpKey(QWidget* window) {
    // A shortcut of the window's: its own dialogs and message boxes are windows of their own.
    QObject::connect(new QShortcut(QKeySequence::HelpContents, window), &QShortcut::activated,
                     window, [] {
                         QEvent request(HelpRequestType());
                         QCoreApplication::sendEvent(QCoreApplication::instance(), &request);
                     });
}
