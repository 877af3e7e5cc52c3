/*
 * Takes one log through two stages: Open starts a BackgroundTailScan, and once the tail is found
 * StartFollowing replaces that scan with a FollowerThread. A failure at either stage closes the
 * follower. The owner is told last, after the state is settled, since its answer may open another
 * log.
 */
#include "tail/LogFollower.h"

#include "logfile/textstream.h"
#include "tail/Clock.h"
#include "tail/LogReader.h"
#include "text/codepage.h"

namespace {

// Calls a copy of answer: what it does may open another log, which replaces the one called.
void Tell(const std::function<void(int)>& answer, int error) {
    const std::function<void(int)> called = answer;
    called(error);
}

}  // namespace

LogFollower::LogFollower(QObject* receiver, std::function<void()> arrived, const Clock& clock)
    : m_receiver(receiver), m_arrived(std::move(arrived)), m_clock(clock) {}

LogFollower::~LogFollower() = default;

void LogFollower::Open(const logfile::FilePath& path, std::uint32_t tailLines,
                       const FilterStyle& setting, std::size_t keptRowCount, Answers answers) {
    Close();
    m_bOpen = true;
    m_logPath = path;
    m_setting = setting;
    m_keptRowCount = keptRowCount;
    m_answers = std::move(answers);
    m_openAskedMs = m_clock.NowMs();
    // The open, the first look at the file and the count of a large log take as long as the
    // file system needs; the window goes on answering.
    m_pTailScan = std::make_unique<BackgroundTailScan>(
        path, tailLines, m_receiver,
        BackgroundTailScan::Answers{
            [this](int error) { Opened(error); },
            [this](std::unique_ptr<logfile::TextStream> stream, const logfile::TailScan& scan) {
                StartFollowing(std::move(stream), scan);
            },
            [this](int error) { NotStarted(error); }});
}

void LogFollower::Opened(int error) {
    m_openAskedMs.reset();
    // Closed before the owner is told: a Close after Tell would also end a log that the answer had
    // just opened.
    if (error != 0) Close();
    Tell(m_answers.opened, error);
}

void LogFollower::StartFollowing(std::unique_ptr<logfile::TextStream> stream,
                                 const logfile::TailScan& scan) {
    m_pTailScan.reset();
    // m_setting is read here, not captured in Open, so settings changed during the scan count for
    // the first lines read.
    auto reader = std::make_unique<LogReader>(std::move(stream), m_logPath, m_setting,
                                              m_keptRowCount, text::CodePage::User(), m_clock);
    m_pThread =
        std::make_unique<FollowerThread>(std::move(reader), scan, m_receiver, m_arrived, m_clock);
    if (const int error = m_pThread->StartError()) {
        NotStarted(error);
        return;
    }
    Tell(m_answers.followed, 0);
}

void LogFollower::NotStarted(int error) {
    Close();
    Tell(m_answers.followed, error);
}

void LogFollower::CancelTailScan() {
    m_pTailScan.reset();
    m_openAskedMs.reset();
}

// Leaves m_answers in place, because Opened and NotStarted call them after closing.
void LogFollower::Close() {
    CancelTailScan();
    m_pThread.reset();
    m_bOpen = false;
}

qint64 LogFollower::WaitingMs() const {
    // Opened clears m_openAskedMs, so while the tail is still being counted there is neither a
    // start time nor a thread, and the result is 0.
    if (m_openAskedMs) return m_clock.NowMs() - *m_openAskedMs;
    return m_pThread ? m_pThread->WaitingMs() : 0;
}

void LogFollower::DropBatches() {
    if (m_pThread) {
        m_pThread->DropBatches();
    }
}

void LogFollower::SetSettings(const FilterStyle& setting) {
    // Kept even without a thread, for the reader that StartFollowing makes later.
    m_setting = setting;
    if (m_pThread) {
        m_pThread->SetSettings(setting);
    }
}
