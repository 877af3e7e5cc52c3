/*
 * Makes and shows a main window on settings kept in a temporary folder, and writes files there for
 * it. Open has to come before TakeSettings, which dereferences the window.
 */
#include "support/windowfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "ui/CQuorvelDlg.h"
#include "ui/SettingsOwner.h"

WindowFixture::WindowFixture() = default;

// The QPointer is null once the window has been deleted elsewhere, so nothing is deleted twice.
// The settings in m_store are destroyed after this body and so outlive the window.
WindowFixture::~WindowFixture() { delete window; }

const SETTINGS_DATA& WindowFixture::Setting() const { return m_store.Store(); }

void WindowFixture::SetRecord(const SETTINGS_DATA& record) { m_store.Store() = record; }

void WindowFixture::TakeSettings(const SETTINGS_DATA& record) {
    ::TakeSettings(*window, m_store.Store(), record);
}

CQuorvelDlg* WindowFixture::Open() {
    window = new CQuorvelDlg(m_store.Store());
    KeepWhatWindowHandsBack(*window, m_store.Store());
    if (!window->Create()) {
        return nullptr;
    }
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        return nullptr;
    }
    return window;
}

CQuorvelDlg* WindowFixture::OpenActive() {
    if (!Open()) {
        return nullptr;
    }
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window.data() : nullptr;
}

QString WindowFixture::Path(const QString& name) const { return m_store.FilePath(name); }

QString WindowFixture::WriteFile(const QString& name, const QByteArray& bytes) const {
    const QString path = Path(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        // An empty path tells the caller that the file could not be opened or was written short.
        return {};
    }
    return path;
}

QAction* Command(CQuorvelDlg* window, const QString& name) {
    return window->findChild<QAction*>(name);
}

// processEvents() leaves DeferredDelete events alone, so they are asked for by type here.
void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
