/*
 * Both message functions end in ShowWarning, where the detail and one process-wide flag decide
 * between a line on standard error, a modal box, or both.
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
                 const QString& detail = {}) {
    const QString message = detail.isEmpty() ? text : text + u'\n' + detail;
    if (g_nobodyWatching || !detail.isEmpty()) {
        // Written before the box opens, because exec blocks until the user closes it.
        const QByteArray line = (caption + QStringLiteral(": ") + message + u'\n').toLocal8Bit();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
    if (g_nobodyWatching) {
        return;
    }
    QMessageBox box(QMessageBox::Warning, caption, message, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

QString ApplicationName() {
    // Only the last suffix is cut: "tool.1.bin" gives "tool.1".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void ShowAppMessage(QWidget* owner, const QString& text) {
    // activeWindow is null when no window of the program has focus; the box then has no owner.
    ShowWarning(owner ? owner : QApplication::activeWindow(), text, ApplicationName());
}

void ShowPlainMessage(const QString& text, const QString& caption, const QString& detail) {
    ShowWarning(nullptr, text, caption, detail);
}

void SetNobodyWatching(bool nobodyWatching) { g_nobodyWatching = nobodyWatching; }

bool NobodyWatching() { return g_nobodyWatching; }

}  // namespace desktop
