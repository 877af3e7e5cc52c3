#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "settings/SettingsData.h"
#include "tail/Clock.h"
#include "text/codepage.h"

class CQuorvelDlg;
class QWidget;
class LogView;
class LogReader;

// A fresh temporary folder made the current directory, and the settings of a run there as the
// application holds them for the windows: the built-in defaults, with that folder as start-up
// folder. The folder goes, and the previous current directory comes back, on destruction.
class StoreInTempDir {
  public:
    StoreInTempDir();
    ~StoreInTempDir();
    StoreInTempDir(const StoreInTempDir&) = delete;
    StoreInTempDir& operator=(const StoreInTempDir&) = delete;

    // The settings, which windows are made on; they live as long as the fixture.
    SETTINGS_DATA& Store() { return m_setting; }
    const SETTINGS_DATA& Store() const { return m_setting; }
    // The folder, and a path inside it.
    QString FolderPath() const;
    QString FilePath(const QString& name) const;

  private:
    QString m_previousDir;
    QTemporaryDir m_dir;
    SETTINGS_DATA m_setting{};
};

// The log view of window, found by its name.
LogView* ViewOf(const QWidget* window);

// The view's text, one string per display line; the empty line behind a final line feed is
// left out.
QStringList DisplayLines(const LogView* view);

// Of the rows, those of the log; NoticeRows: the notices, each without its time, as
// "—— <text>".
QStringList LogRows(const QStringList& rows);
QStringList NoticeRows(const QStringList& rows);
// The rows, notices as "—— <text>" without their time.
QStringList UntimedRows(const QStringList& rows);

// Lets the event loop run until the window has found the tail of the log it opened and
// follows it; false when that takes more than ten seconds.
bool WaitForTail(CQuorvelDlg* window);

// A reader of the log at path with setting's filter and style, placed at its last tailLines
// lines as a window's follower places it, for tests that drive its ticks one by one; null
// when path cannot be opened. clock must outlive the reader.
std::unique_ptr<LogReader> ReaderAtTail(const QString& path, const SETTINGS_DATA& setting,
                                        std::uint32_t tailLines,
                                        const text::CodePage& codePage = text::CodePage::User(),
                                        const Clock& clock = Clock::Steady());

// Hands window the batch of one tick of reader, and lets the event loop run until the
// window has shown all of it.
void TickInto(CQuorvelDlg* window, LogReader& reader);
