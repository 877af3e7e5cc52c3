#include "support/windowfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cstring>

#include "app/CQuorvelApp.h"
#include "settings/CSettings.h"
#include "ui/CQuorvelDlg.h"

WindowFixture::WindowFixture() {
    CSettings* store = Store();
    store->SetDefault();
    SETTINGS_DATA record = store->GetData();
    const QByteArray start = QFile::encodeName(m_store.FolderPath());
    std::memset(record.szStartDir, 0, sizeof record.szStartDir);
    std::memcpy(record.szStartDir, start.constData(), start.size());
    store->SetData(record);
}

WindowFixture::~WindowFixture() { delete window; }

CSettings* WindowFixture::Store() const { return &m_store.Store(); }

void WindowFixture::SetRecord(const SETTINGS_DATA& record) { Store()->SetData(record); }

CQuorvelDlg* WindowFixture::Open() {
    window = new CQuorvelDlg(m_store.Store());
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
        return {};
    }
    return path;
}

QAction* Command(CQuorvelDlg* window, const QString& name) {
    return window->findChild<QAction*>(name);
}

void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
