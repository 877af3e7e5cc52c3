#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <string_view>

#include "desktop/currentdir.h"
#include "desktop/messagebox.h"
#include "ui/CQuorvelDlg.h"

namespace {

// The name the open dialog shows for its one filter, and the patterns it stands for. Qt
// reads the patterns from the last parentheses and would take "*.txt," as a pattern, so
// they follow the shown name there and HideNameFilterDetails shows only the name.
const char kFilterName[] = "ログファイル(*.txt, *.log)";
const char kFilterPatterns[] = " (*.txt *.log)";

// Says, over window, that only one file can be opened, when paths holds more; true then.
bool RefusedSeveral(QWidget* window, const std::vector<std::string>& paths) {
    if (paths.size() < 2) {
        return false;
    }
    desktop::ShowAppMessage(window, QStringLiteral("オープン出来るファイルは１つだけです"));
    return true;
}

bool IsLogFileName(std::string_view path) {
    return path.ends_with(".txt") || path.ends_with(".log");
}

// How a drop is taken: as a copy or a link, never as a move, which would let the source
// delete the log once it is shown here. IgnoreAction when the source offers neither.
Qt::DropAction TakenDropAction(Qt::DropActions offered) {
    if (offered & Qt::CopyAction) {
        return Qt::CopyAction;
    }
    if (offered & Qt::LinkAction) {
        return Qt::LinkAction;
    }
    return Qt::IgnoreAction;
}

// Accepts event as the action TakenDropAction chooses and tells the source; false, with the
// event refused, when there is none.
bool TakeDrop(QDropEvent* event) {
    const Qt::DropAction action = TakenDropAction(event->possibleActions());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

}  // namespace

void CQuorvelDlg::CloseLog() {
    CancelTailScan();
    m_follower.Close();
    ClearView();
    setWindowTitle(QStringLiteral("Quorvel"));
    StopTimer();
}

void CQuorvelDlg::OnFileOpen() {
    if (m_follower.IsOpen()) {
        desktop::ShowAppMessage(this, QStringLiteral("すでにログファイルを開いています"));
        return;
    }
    QFileDialog dialog(this, QStringLiteral("tailするログファイル名を指定"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromUtf8(kFilterName) + QLatin1String(kFilterPatterns));
    if (!m_strLogPath.empty()) {
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(ShownLogPath())));
    }
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (chosen) {
        m_strLogPath = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
        m_nLogFolder = AT_FDCWD;
    }
    if (!desktop::ChangeCurrentDirectory(m_setting.szStartDir)) {
        desktop::ShowAppMessage(this, QStringLiteral("カレントディレクトリ再設定失敗"));
    }
    if (chosen) {
        OpenLog();
    }
}

void CQuorvelDlg::OnExit() {
    CloseLog();
    OnCancel();
}

void CQuorvelDlg::OnDropFiles(const std::vector<std::string>& paths) {
    if (RefusedSeveral(this, paths)) {
        return;
    }
    const std::string path = paths.empty() ? std::string() : paths.front();
    if (!IsLogFileName(path)) {
        desktop::ShowAppMessage(
            this, QStringLiteral("オープン出来るファイルは .txt .log ファイルだけです"));
        return;
    }
    CloseLog();
    OpenLogAt(path);
}

void CQuorvelDlg::OnCommandLine(const std::vector<std::string>& paths, int folder) {
    if (RefusedSeveral(this, paths) || paths.empty()) {
        return;
    }
    OpenLogAt(paths.front(), folder);
}

void CQuorvelDlg::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void CQuorvelDlg::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        TakeDrop(event);
    }
}

void CQuorvelDlg::dropEvent(QDropEvent* event) {
    if (!TakeDrop(event)) {
        return;
    }
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QByteArray path = url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : "";
        paths.emplace_back(path.constData(), path.size());
    }
    // The drag ends before any message box of the drop opens, so its source is not held up.
    QMetaObject::invokeMethod(
        this, [this, paths] { OnDropFiles(paths); }, Qt::QueuedConnection);
}
