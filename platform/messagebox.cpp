/*
 * Shows warning boxes with one OK button, each blocking its caller until the box is closed.
 */
#include "platform/messagebox.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace platform {

namespace {

void ShowWarning(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

QString ApplicationName() {
    // Only the last suffix is dropped: "a.b.c" gives "a.b".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void ShowAppMessage(QWidget* owner, const QString& text) {
    // activeWindow may be null too; the box then has no parent.
    ShowWarning(owner ? owner : QApplication::activeWindow(), text, ApplicationName());
}

void ShowPlainMessage(const QString& text, const QString& caption) {
    ShowWarning(nullptr, text, caption);
}

}  // namespace platform
