#include "tail/LogFollower.h"

#include "logfile/textstream.h"
#include "tail/LogReader.h"
#include "text/codepage.h"

LogFollower::LogFollower(QObject* receiver, std::function<void()> arrived, const Clock& clock)
    : m_receiver(receiver), m_arrived(std::move(arrived)), m_clock(clock) {}

LogFollower::~LogFollower() = default;

bool LogFollower::Open(const logfile::FilePath& path, std::uint32_t tailLines,
                       const SETTINGS_DATA& setting, std::size_t keptRowCount,
                       std::function<void()> found, int* error) {
    m_pLogFile = logfile::TextStream::Open(path, error);
    if (!m_pLogFile) {
        return false;
    }
    m_bOpen = true;
    m_logPath = path;
    m_setting = setting;
    m_keptRowCount = keptRowCount;
    // Counting a large log takes as long as its disk needs; the window goes on answering.
    m_pTailScan = std::make_unique<BackgroundTailScan>(
        *m_pLogFile, tailLines, m_receiver,
        [this, found = std::move(found)](const logfile::TailScan& scan) {
            m_pTailScan.reset();
            StartFollowing(scan);
            found();
        });
    return true;
}

void LogFollower::StartFollowing(const logfile::TailScan& scan) {
    auto reader = std::make_unique<LogReader>(std::move(m_pLogFile), m_logPath, m_setting,
                                              m_keptRowCount, text::CodePage::User(), m_clock);
    m_pThread =
        std::make_unique<FollowerThread>(std::move(reader), scan, m_receiver, m_arrived, m_clock);
}

void LogFollower::CancelTailScan() { m_pTailScan.reset(); }

void LogFollower::Close() {
    CancelTailScan();
    m_pThread.reset();
    m_pLogFile.reset();
    m_bOpen = false;
}

void LogFollower::DropBatches() {
    if (m_pThread) {
        m_pThread->DropBatches();
    }
}

void LogFollower::SetSettings(const SETTINGS_DATA& setting) {
    m_setting = setting;
    if (m_pThread) {
        m_pThread->SetSettings(setting);
    }
}
