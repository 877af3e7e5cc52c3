#include <QFile>
#include <QTimerEvent>
#include <array>

#include "platform/messagebox.h"
#include "tail/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ScanProgress.h"

namespace {

// What a C text stream read with fgets would give: a 9192-byte buffer and a count of 9191,
// so at most 9190 bytes a line.
constexpr std::size_t kReadBufferSize = 9192;
constexpr int kReadCount = 9191;
// Few enough pieces a tick that the window keeps answering while a backlog drains.
constexpr int kLinesPerTick = 11;
// Pieces skipped beyond the shown part of a long line do not count toward kLinesPerTick, so
// the bytes a tick reads are bounded too: a tick stays short whatever the writer does.
constexpr std::size_t kTickByteLimit = std::size_t{4} << 20;
constexpr int kTimerPeriodMs = 100;
// A writer goes on appending to a log renamed away until it reopens the path; the old file
// is left once it has been this long without growing.
constexpr qint64 kRotationQuietMs = 1000;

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
    StartNumbering(m_pLogFile->PlaceAtTail(scan));
    StartTimer();
    // The counting took the time of a tick already; the first lines need not wait another.
    OnTimer();
}

void CQuorvelDlg::CancelTailScan() {
    m_pScanProgress->Stop();
    m_pTailScan.reset();
}

void CQuorvelDlg::StartNumbering(const platform::TailPosition& tail) {
    // The first piece shown belongs to the physical line after the line feeds before it; a
    // piece that continues a line gets the number run like any other first piece.
    m_nLineNo = AfterLine(tail.lineFeedCount);
    m_line.Restart();
    m_oldFileQuiet.invalidate();
}

void CQuorvelDlg::RestartNumbering() {
    EndDisplayLine();
    m_nLineNo = 1;
    m_line.Restart();
    m_oldFileQuiet.invalidate();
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
    const AppendBatch batch(*this);
    switch (m_pLogFile->Check(m_strLogPath)) {
        case platform::FileChange::Unchanged:
            m_oldFileQuiet.invalidate();
            break;
        case platform::FileChange::Truncated:
            // Cut in place (copy-truncate rotation): the writer starts the file afresh.
            m_pLogFile->Rewind();
            RestartNumbering();
            break;
        case platform::FileChange::Replaced:
            // Renamed away and made anew: the old file is read for as long as it grows.
            if (!m_oldFileQuiet.isValid()) {
                m_oldFileQuiet.start();
            }
            break;
        case platform::FileChange::Missing:
            // Read what the old file still holds; the path is looked at again next tick.
            break;
    }
    std::array<char, kReadBufferSize> buffer{};
    std::size_t readCount = 0;
    for (int pieces = 0; pieces < kLinesPerTick && readCount < kTickByteLimit;) {
        const std::size_t length = m_pLogFile->ReadLine(buffer.data(), kReadCount);
        if (length == 0) {
            if (!FollowReplacement()) {
                break;
            }
            continue;
        }
        if (m_oldFileQuiet.isValid()) {
            m_oldFileQuiet.start();
        }
        readCount += length;
        if (ShowPiece({buffer.data(), length})) {
            ++pieces;
        }
        buffer.fill(0);
    }
}

bool CQuorvelDlg::ShowPiece(std::string_view bytes) {
    const Piece piece = m_line.Take(bytes, platform::CodePage::User());
    if (!piece.bSkipped) {
        m_strLine.assign(piece.text);
        // A line feed ends the display line also when a NUL ended the shown text before it.
        if (piece.bEndsLine && !piece.bCut) {
            m_strLine += '\n';
        }
        AppendLine();
        if (piece.bCut) {
            AppendCutMark();
        }
    }
    if (piece.bEndsLine) {
        EndDisplayLine();
        m_nLineNo = AfterLine(static_cast<std::uint32_t>(m_nLineNo));
    }
    return !piece.bSkipped;
}

bool CQuorvelDlg::FollowReplacement() {
    if (!m_oldFileQuiet.isValid() ||
        (!m_oldFileQuiet.hasExpired(kRotationQuietMs) && !m_pLogFile->Removed())) {
        return false;
    }
    std::unique_ptr<platform::TextStream> next = platform::TextStream::Open(m_strLogPath);
    if (!next) {
        return false;
    }
    m_pLogFile = std::move(next);
    RestartNumbering();
    return true;
}

void CQuorvelDlg::timerEvent(QTimerEvent* event) {
    if (m_nTimerId != 0 && event->timerId() == m_nTimerId) {
        OnTimer();
    }
    QDialog::timerEvent(event);
}
