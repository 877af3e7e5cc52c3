#include "support/tailfixture.h"

#include <QDir>
#include <QTest>

#include "settings/CSettings.h"
#include "ui/CQuorvelDlg.h"
#include "ui/widgets/LogView.h"

StoreInTempDir::StoreInTempDir() : m_previousDir(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
    m_pStore = std::make_unique<CSettings>();
}

StoreInTempDir::~StoreInTempDir() {
    m_pStore.reset();
    QDir::setCurrent(m_previousDir);
}

QString StoreInTempDir::FolderPath() const { return m_dir.path(); }

QString StoreInTempDir::FilePath(const QString& name) const { return m_dir.filePath(name); }

QStringList DisplayLines(const LogView* view) {
    QStringList lines;
    for (qsizetype line = 0; line < view->LineCount(); ++line) {
        lines.append(view->LineText(line));
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

bool WaitForTail(CQuorvelDlg* window) {
    return QTest::qWaitFor([window] { return window->m_nTimerId != 0; }, 10000);
}
