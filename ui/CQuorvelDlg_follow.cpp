#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTime>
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
#include "ui/RowText.h"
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
// Items appended between two looks at the clock.
constexpr std::size_t kItemsPerLook = 32;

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
        FollowBatch& batch = m_batches.front();
        for (; m_nextItem < batch.items.size(); ++m_nextItem) {
            if (m_nextItem % kItemsPerLook == 0 && elapsed.hasExpired(kAppendBudgetMs)) {
                m_showRest.start();
                return;
            }
            follow::Item& item = batch.items[m_nextItem];
            if (auto* record = std::get_if<follow::LineRecord>(&item)) {
                ShowRecord(batch.styles, std::move(*record));
            } else {
                ShowNotice(std::get<follow::Event>(item));
            }
        }
        m_batches.pop_front();
        m_nextItem = 0;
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

void CQuorvelDlg::ShowRecord(const std::array<TEXTSTYLE, 3>& styles, follow::LineRecord record) {
    using Role = FollowBatch::RunRole;
    const auto style = [&styles](Role role) -> const TEXTSTYLE& {
        return styles[static_cast<std::size_t>(role)];
    };
    if (!record.continues || m_openRowLine != record.number) {
        // The line's start was emptied away or a notice ended its row: its rest starts a row of
        // its own, unless nothing but its end is left.
        if (record.continues && record.text.isEmpty()) {
            return;
        }
        AppendRun(LineNumberText(record.number), style(Role::Number));
        m_openRowLine = record.number;
    }
    const QStringView text(record.text);
    AppendRun(text.first(record.keywordStart), style(Role::Text));
    AppendRun(text.sliced(record.keywordStart, record.keywordLength), style(Role::Keyword));
    AppendRun(text.sliced(record.keywordStart + record.keywordLength), style(Role::Text));
    if (record.cut) {
        AppendRun(u"…", style(Role::Text));
    }
    if (record.ends) {
        AppendRun(u"\n", style(Role::Text));
        m_openRowLine.reset();
    }
}

void CQuorvelDlg::ShowNotice(const follow::Event& event) {
    // A notice is a row of its own; the rest of a line whose row it ends starts a row anew.
    if (m_openRowLine) {
        m_pLogView->Append(u"\n", m_runStyle);
        m_openRowLine.reset();
    }
    m_runStyle = NoticeStyle();
    for (const QString& row : NoticeRowTexts(event, QTime::currentTime())) {
        m_pLogView->Append(row, m_runStyle);
        m_pLogView->Append(u"\n", m_runStyle);
        // What happened to the log is said to a screen reader too, as the view shows it.
        Announce(m_pLogView, row);
    }
}

void CQuorvelDlg::AppendRun(QStringView text, const TEXTSTYLE& style) {
    if (!text.isEmpty()) {
        m_runStyle = ToRunStyle(style);
        m_pLogView->Append(text, m_runStyle);
    }
}
