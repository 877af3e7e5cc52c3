/*
 * Both message functions end in one helper, which runs a modal warning box or, while the shared
 * flag is set, writes to standard error instead.
 */
#include "desktop/messagebox.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

namespace desktop {

namespace {

bool g_nobodyWatching = false;

void ShowWarning(QWidget* owner, const QString& text, const QString& caption,
                 const QString& reason = {}) {
    if (g_nobodyWatching) {
        // Without a reason this stays empty, so no bare parentheses end the line.
        const QString why = reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')';
        const QByteArray line = (caption + QStringLiteral(": ") + text + why + u'\n').toLocal8Bit();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
    // Spins a nested event loop: timers and queued events still run before this returns.
    box.exec();
}

}  // namespace

QString ApplicationName() {
    // Cuts at the last dot only: "tool.v2.exe" gives "tool.v2".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void ShowAppMessage(QWidget* owner, const QString& text) {
    // With no active window either, the box has no owner.
    ShowWarning(owner ? owner : QApplication::activeWindow(), text, ApplicationName());
}

void ShowPlainMessage(const QString& text, const QString& caption, const QString& reason) {
    ShowWarning(nullptr, text, caption, reason);
}

void SetNobodyWatching(bool nobodyWatching) { g_nobodyWatching = nobodyWatching; }

bool NobodyWatching() { return g_nobodyWatching; }

}  // namespace desktop
