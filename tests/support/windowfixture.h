#pragma once

#include <QAction>
#include <QPointer>
#include <QString>

#include "settings/SettingsData.h"
#include "support/tailfixture.h"

class CQuorvelDlg;

// A fresh temporary folder as the current directory and the settings of a run there, the
// built-in defaults with that folder as start-up directory, which the main window is made on
// and hands back to as the application's do. Everything goes, and the previous current
// directory comes back, when the fixture is destroyed.
class WindowFixture {
  public:
    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // The settings, as the owner of the window's holds them.
    const SETTINGS_DATA& Setting() const;
    // Replaces the settings; the window, when there is one, reads them from now on.
    void SetRecord(const SETTINGS_DATA& record);
    // Makes record the settings and has the window apply them, as OK in its settings dialog.
    void TakeSettings(const SETTINGS_DATA& record);
    // Makes the main window on the settings and shows it.
    CQuorvelDlg* Open();
    // Open, and waits until the window is the active one, so that its keys reach it.
    CQuorvelDlg* OpenActive();
    // A path inside the temporary folder.
    QString Path(const QString& name) const;
    // Writes bytes to a file inside the temporary folder (folders on the way included) and
    // returns its path.
    QString WriteFile(const QString& name, const QByteArray& bytes) const;

    QPointer<CQuorvelDlg> window;

  private:
    StoreInTempDir m_store;
};

// The main window's menu command named name ("openLogCommand", ...).
QAction* Command(CQuorvelDlg* window, const QString& name);

// Runs the deletions that deleteLater() left for the event loop.
void RunDeferredDeletes();
