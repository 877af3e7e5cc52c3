#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#include "desktop/messagebox.h"
#include "logview/Announcer.h"
#include "logview/CornerSign.h"
#include "logview/LogView.h"
#include "text/codepage.h"
#include "text/systemreason.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ScanProgress.h"

namespace {

// How long one turn of the event loop appends at most before the window answers input and
// paints again: a frame at 60 Hz, so a backlog scrolls by smoothly and a key waits no longer
// than a frame. What does not fit is appended at the next turns.
constexpr qint64 kAppendBudgetMs = 16;
// The open and the follower are watched once a second; they count as not answering after a
// second's wait on the window's clock.
constexpr int kWatchPeriodMs = 1000;
constexpr qint64 kStallMs = 1000;
// Pieces appended between two looks at the clock.
constexpr std::size_t kPiecesPerLook = 32;

// Says over window, under heading, why the log at shownPath is not followed (error, an errno
// value): the path and the system's reason on a line of their own. That line also goes to
// standard error, where it stays once the box is closed; while nobody watches, the box itself
// goes there.
void SayNotFollowed(QWidget* window, const QString& heading, const std::string& shownPath,
                    int error) {
    const QString reason = text::SystemReason(error);
    if (!desktop::NobodyWatching()) {
        const QByteArray line = QByteArray::fromStdString(shownPath) + ": " +
                                text::CodePage::User().FromUnicode(reason) + '\n';
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
    desktop::ShowAppMessage(window, heading + u'\n' +
                                        QFile::decodeName(QByteArray::fromStdString(shownPath)) +
                                        QStringLiteral(": ") + reason);
}

}  // namespace

void CQuorvelDlg::OpenLog() {
    const QString titleBefore = windowTitle();
    setWindowTitle(QFile::decodeName(QByteArray::fromStdString(ShownLogPath())));
    // Watched from the start: an open that does not answer shows the sign as a read does.
    StartTimer();
    m_follower.Open({m_nLogFolder, m_strLogPath}, m_setting.nTailLines, FilterStyleOf(m_setting),
                    LogModel::kMaxLines,
                    {[this, titleBefore](int error) { OnLogOpened(error, titleBefore); },
                     [this, titleBefore](int error) { OnLogFollowed(error, titleBefore); }});
}

void CQuorvelDlg::OnLogOpened(int error, const QString& titleBefore) {
    if (error == 0) {
        m_pScanProgress->Watch(*m_follower.TailScan());
        return;
    }
    const std::string shown = ShownLogPath();
    NotFollowed(titleBefore);
    m_strLogPath.clear();
    SayNotFollowed(this, QStringLiteral("LogFile Open Error"), shown, error);
}

void CQuorvelDlg::OnLogFollowed(int error, const QString& titleBefore) {
    m_pScanProgress->Stop();
    if (error == 0) {
        return;
    }
    NotFollowed(titleBefore);
    SayNotFollowed(this, QStringLiteral("ログを追うスレッドを開始できませんでした"), ShownLogPath(),
                   error);
}

void CQuorvelDlg::NotFollowed(const QString& titleBefore) {
    StopTimer();
    setWindowTitle(titleBefore);
}

void CQuorvelDlg::OpenLogAt(const std::string& path, int folder) {
    m_strLogPath = path;
    m_nLogFolder = folder;
    OpenLog();
}

std::string CQuorvelDlg::ShownLogPath() const {
    if (m_strLogPath.empty() || m_strLogPath.front() == '/') {
        return m_strLogPath;
    }
    std::string shown(m_setting.szStartDir,
                      ::strnlen(m_setting.szStartDir, sizeof m_setting.szStartDir));
    if (!shown.ends_with('/')) {
        shown += '/';
    }
    return shown + m_strLogPath;
}

void CQuorvelDlg::StartTimer() {
    // A second start begins the period anew, as one window timer would.
    StopTimer();
    m_watch.start(kWatchPeriodMs);
}

void CQuorvelDlg::StopTimer() {
    m_watch.stop();
    m_pStallSign->hide();
}

void CQuorvelDlg::OnTimer() {
    if (m_follower.WaitingMs() <= kStallMs) {
        m_pStallSign->hide();
        return;
    }
    const QString name = QFileInfo(QFile::decodeName(m_strLogPath.c_str())).fileName();
    const bool shownBefore = m_pStallSign->isVisible();
    m_pStallSign->ShowText(QStringLiteral("応答がありません (%1)").arg(name));
    // A screen reader hears it once, as it appears, not at every look of the watch.
    if (!shownBefore) {
        Announce(m_pLogView, m_pStallSign->text());
    }
}

void CQuorvelDlg::CancelTailScan() {
    m_pScanProgress->Stop();
    m_follower.CancelTailScan();
}

void CQuorvelDlg::TakeBatch(FollowBatch batch) {
    m_batches.push_back(std::move(batch));
    if (!m_showRest.isActive()) {
        ShowBatches();
    }
}

void CQuorvelDlg::ShowBatches() {
    QElapsedTimer elapsed;
    elapsed.start();
    const AppendBatch appendBatch(*this);
    while (NextBatch()) {
        const FollowBatch& batch = m_batches.front();
        for (; m_nextPiece < batch.pieces.size(); ++m_nextPiece) {
            if (m_nextPiece % kPiecesPerLook == 0 && elapsed.hasExpired(kAppendBudgetMs)) {
                m_showRest.start();
                return;
            }
            const FollowBatch::RowPiece& piece = batch.pieces[m_nextPiece];
            ShowPiece(batch, piece, m_nextRun, m_nextText);
            for (std::uint32_t i = 0; i < piece.runCount; ++i) {
                m_nextText += batch.runs[m_nextRun++].length;
            }
        }
        m_batches.pop_front();
        m_nextPiece = 0;
        m_nextRun = 0;
        m_nextText = 0;
    }
}

bool CQuorvelDlg::NextBatch() {
    if (m_batches.empty()) {
        if (std::optional<FollowBatch> batch = m_follower.TakeBatch()) {
            m_batches.push_back(std::move(*batch));
        }
    }
    return !m_batches.empty();
}

void CQuorvelDlg::ShowPiece(const FollowBatch& batch, const FollowBatch::RowPiece& piece,
                            std::size_t run, qsizetype offset) {
    const std::size_t end = run + piece.runCount;
    const qsizetype noticeStart = offset;
    if (piece.continues && m_bRowOpen) {
        // The row is still open: its number is shown already.
        offset += batch.runs[run++].length;
    } else if (piece.continues && piece.runCount == 2 &&
               QStringView(batch.text).mid(offset + batch.runs[run].length, 1) == u"\n") {
        // Only the line feed of a row emptied away since it was read: nothing to show.
        return;
    }
    for (; run < end; ++run) {
        const FollowBatch::Run& shown = batch.runs[run];
        const FollowBatch::RunRole role = shown.style;
        const LogRunStyle style = role == FollowBatch::RunRole::Notice
                                      ? NoticeStyle()
                                      : ToRunStyle(batch.styles[static_cast<std::size_t>(role)]);
        m_pLogView->Append(QStringView(batch.text).mid(offset, shown.length), style);
        offset += shown.length;
    }
    m_bRowOpen = offset > 0 && batch.text[offset - 1] != u'\n';
    // What happened to the log is said to a screen reader too, as the view shows it.
    if (piece.notice) {
        Announce(
            m_pLogView,
            QStringView(batch.text).mid(noticeStart, offset - noticeStart).trimmed().toString());
    }
}
