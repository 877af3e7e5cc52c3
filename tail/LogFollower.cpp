#include <QFile>
#include <QTimerEvent>
#include <array>
#include <cstring>

#include "platform/messagebox.h"
#include "tail/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ScanProgress.h"

namespace {

// What a C text stream read with fgets would give: a 9192-byte buffer and a count of 9191,
// so at most 9190 bytes a line.
constexpr std::size_t kReadBufferSize = 9192;
constexpr int kReadCount = 9191;
// Few enough lines a tick that the window keeps answering while a backlog drains.
constexpr int kLinesPerTick = 11;
constexpr int kTimerPeriodMs = 100;

// Line numbers wrap around like the 32-bit counter they are, never overflowing.
std::int32_t AfterLine(std::uint64_t lineNumber) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lineNumber + 1));
}

}  // namespace

int CQuorvelDlg::OpenLog() {
    m_pLogFile = platform::TextStream::Open(m_strLogPath);
    if (!m_pLogFile) {
        platform::ShowAppMessage(this, QStringLiteral("LogFile Open Error"));
        m_strLogPath.clear();
        return 0;
    }
    setWindowTitle(QFile::decodeName(QByteArray::fromStdString(m_strLogPath)));
    // Counting a large log takes as long as its disk needs; the window goes on answering.
    m_pTailScan = std::make_unique<platform::BackgroundTailScan>(
        *m_pLogFile, m_setting.nTailLines, kReadCount - 1, this,
        [this](const platform::TailScan& scan) { OnTailFound(scan); });
    m_pScanProgress->Watch(*m_pTailScan);
    return 1;
}

void CQuorvelDlg::OnTailFound(const platform::TailScan& scan) {
    CancelTailScan();
    const platform::TailPosition tail = m_pLogFile->PlaceAtTail(scan);
    m_nLineNo = AfterLine(tail.skippedCount);
    StartTimer();
    // The counting took the time of a tick already; the first lines need not wait another.
    OnTimer();
}

void CQuorvelDlg::CancelTailScan() {
    m_pScanProgress->Stop();
    m_pTailScan.reset();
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
    if (!m_pLogFile) {
        return;
    }
    bool followReplacement = false;
    switch (m_pLogFile->Check(m_strLogPath)) {
        case platform::FileChange::Unchanged:
            break;
        case platform::FileChange::Truncated:
            // Cut in place (copy-truncate rotation): the writer starts the file afresh.
            m_pLogFile->Rewind();
            m_nLineNo = 1;
            break;
        case platform::FileChange::Replaced:
            // Renamed away and made anew: the old file is read to its end first.
            followReplacement = true;
            break;
        case platform::FileChange::Missing:
            // Read what the old file still holds; the path is looked at again next tick.
            break;
    }
    const AppendBatch batch(*this);
    std::array<char, kReadBufferSize> buffer{};
    for (int lines = 0; lines < kLinesPerTick;) {
        const std::size_t length = m_pLogFile->ReadLine(buffer.data(), kReadCount);
        if (length == 0) {
            std::unique_ptr<platform::TextStream> next =
                followReplacement ? platform::TextStream::Open(m_strLogPath) : nullptr;
            if (!next) {
                break;
            }
            m_pLogFile = std::move(next);
            m_nLineNo = 1;
            followReplacement = false;
            continue;
        }
        m_strLine.assign(buffer.data(), strnlen(buffer.data(), length));
        AppendLine();
        m_nLineNo = AfterLine(static_cast<std::uint32_t>(m_nLineNo));
        buffer.fill(0);
        ++lines;
    }
}

void CQuorvelDlg::timerEvent(QTimerEvent* event) {
    if (m_nTimerId != 0 && event->timerId() == m_nTimerId) {
        OnTimer();
    }
    QDialog::timerEvent(event);
}
