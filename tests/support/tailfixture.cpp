/*
 * Puts a test in a temporary folder with settings of its own, reads a log view back as plain
 * strings, and steps a log reader by hand. The rows from DisplayLines can go on to LogRows,
 * NoticeRows and UntimedRows, which share one pattern to tell a notice from a log line. A test
 * that drives the ticks itself gets a reader from ReaderAtTail and passes it to TickInto;
 * WaitForTail serves a window that follows its log by itself.
 */
#include "support/tailfixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <cstring>

#include "logfile/tailscan.h"
#include "logfile/textstream.h"
#include "logview/LogModel.h"
#include "logview/LogView.h"
#include "tail/LogReader.h"
#include "ui/CQuorvelDlg.h"

StoreInTempDir::StoreInTempDir() : m_previousDir(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
    settings::SetDefault(m_setting);
    const QByteArray start = QFile::encodeName(m_dir.path());
    std::memcpy(m_setting.szStartDir, start.constData(), static_cast<std::size_t>(start.size()));
}

// This body runs before m_dir is destroyed, so the process has left the folder by the time
// QTemporaryDir removes it.
StoreInTempDir::~StoreInTempDir() { QDir::setCurrent(m_previousDir); }

QString StoreInTempDir::FolderPath() const { return m_dir.path(); }

QString StoreInTempDir::FilePath(const QString& name) const { return m_dir.filePath(name); }

LogView* ViewOf(const QWidget* window) {
    return window->findChild<LogView*>(QStringLiteral("logView"));
}

QStringList DisplayLines(const LogView* view) {
    QStringList lines;
    for (qsizetype line = 0; line < view->LineCount(); ++line) {
        lines.append(view->LineText(line));
    }
    // The text "a\n" has the lines "a" and "" and gives just "a". One line at most is dropped, so
    // "a\n\n" still gives "a" and "".
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

namespace {

// A notice: "—— HH:MM:SS <text>".
const QRegularExpression kNotice(QStringLiteral("^—— \\d\\d:\\d\\d:\\d\\d (.*)$"));

}  // namespace

QStringList LogRows(const QStringList& rows) {
    QStringList log;
    for (const QString& row : rows) {
        if (!kNotice.match(row).hasMatch()) log.append(row);
    }
    return log;
}

QStringList NoticeRows(const QStringList& rows) {
    QStringList notices;
    for (const QString& row : rows) {
        const QRegularExpressionMatch match = kNotice.match(row);
        // With the time cut out, "—— 12:34:56 opened" becomes "—— opened".
        if (match.hasMatch()) notices.append("—— " + match.captured(1));
    }
    return notices;
}

QStringList UntimedRows(const QStringList& rows) {
    QStringList untimed;
    for (const QString& row : rows) {
        const QRegularExpressionMatch match = kNotice.match(row);
        untimed.append(match.hasMatch() ? "—— " + match.captured(1) : row);
    }
    return untimed;
}

bool WaitForTail(CQuorvelDlg* window) {
    return QTest::qWaitFor([window] { return window->FollowerRunning(); }, 10000);
}

std::unique_ptr<LogReader> ReaderAtTail(const QString& path, const SETTINGS_DATA& setting,
                                        std::uint32_t tailLines, const text::CodePage& codePage,
                                        const Clock& clock) {
    const std::string name = QFile::encodeName(path).toStdString();
    std::unique_ptr<logfile::TextStream> stream = logfile::TextStream::Open(name);
    if (!stream) return nullptr;
    // The scan needs the descriptor of stream, so it has to come before stream is moved into the
    // reader.
    const logfile::TailScan scan = logfile::ScanTail(
        stream->Descriptor(), logfile::LineCount{tailLines}, logfile::kWholeLines);
    auto reader = std::make_unique<LogReader>(std::move(stream), name, FilterStyleOf(setting),
                                              std::size_t(LogModel::kMaxLines), codePage, clock);
    reader->PlaceAtTail(scan);
    return reader;
}

void TickInto(CQuorvelDlg* window, LogReader& reader) {
    window->TakeBatch(reader.Tick());
    // A failed QVERIFY marks the test as failed but returns from this function only; the caller
    // runs on.
    QVERIFY(QTest::qWaitFor([window] { return !window->BatchesWaiting(); }, 10000));
}
