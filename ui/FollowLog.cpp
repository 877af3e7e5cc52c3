#include <QFile>
#include <QTimerEvent>

#include "desktop/messagebox.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ScanProgress.h"

namespace {

constexpr int kTimerPeriodMs = 100;

}  // namespace

int CQuorvelDlg::OpenLog() {
    if (!m_follower.Open(m_strLogPath, m_setting.nTailLines, this, [this] { OnTailFound(); })) {
        desktop::ShowAppMessage(this, QStringLiteral("LogFile Open Error"));
        m_strLogPath.clear();
        return 0;
    }
    setWindowTitle(QFile::decodeName(QByteArray::fromStdString(m_strLogPath)));
    m_pScanProgress->Watch(*m_follower.TailScan());
    return 1;
}

void CQuorvelDlg::OnTailFound() {
    m_pScanProgress->Stop();
    StartTimer();
    // The counting took the time of a tick already; the first lines need not wait another.
    OnTimer();
}

void CQuorvelDlg::CancelTailScan() {
    m_pScanProgress->Stop();
    m_follower.CancelTailScan();
}

void CQuorvelDlg::StartTimer() {
    // Qt picks the timer's id; a second start replaces the first, as one window timer would.
    StopTimer();
    m_nTimerId = startTimer(kTimerPeriodMs);
}

void CQuorvelDlg::StopTimer() {
    if (m_nTimerId != 0) {
        killTimer(m_nTimerId);
        m_nTimerId = 0;
    }
}

void CQuorvelDlg::OnTimer() {
    if (!m_follower.m_pLogFile) {
        return;
    }
    const AppendBatch batch(*this);
    m_follower.OnTimer();
}

void CQuorvelDlg::AppendLine() { m_follower.AppendLine(); }

void CQuorvelDlg::timerEvent(QTimerEvent* event) {
    if (m_nTimerId != 0 && event->timerId() == m_nTimerId) {
        OnTimer();
    }
    QDialog::timerEvent(event);
}
