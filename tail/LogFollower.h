#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "logfile/filepath.h"
#include "settings/SettingsData.h"
#include "tail/BackgroundTailScan.h"
#include "tail/FollowerThread.h"

class Clock;
class QObject;

namespace logfile {
class TextStream;
}

// The owner's side of following one log: opens it, has its tail found on a worker, then
// follows it on a thread of its own (FollowerThread), whose finished batches the owner's thread
// takes from its mailbox. New settings reach the follower as a message.
class LogFollower {
  public:
    // arrived runs on receiver's thread when batches wait to be taken (TakeBatch) that did not
    // before; receiver must outlive the follower.
    // clock: what the follower's waits are measured on (WaitingMs, and the second a renamed
    // log must stay quiet); its threads read it, and one may go on after the follower while a
    // read hangs, so it must live to the end of the process, as Clock::Steady() does.
    LogFollower(QObject* receiver, std::function<void()> arrived, const Clock& clock);
    ~LogFollower();
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;

    // Opens path and looks for its last tailLines lines on a worker; once they are found,
    // follows from there with setting, making at most keptRowCount rows of a tick, and runs
    // found on the receiver's thread, unless the follower was closed before. False when the
    // path is no regular file that can be read; *error then says why, as
    // logfile::TextStream::Open does. The folder of path stays in use while the log is followed.
    bool Open(const logfile::FilePath& path, std::uint32_t tailLines, const SETTINGS_DATA& setting,
              std::size_t keptRowCount, std::function<void()> found, int* error);
    // Stops looking for the tail without waiting for the disk.
    void CancelTailScan();
    // Stops following without waiting for the file: no batch waits or arrives after this.
    void Close();
    // Whether a log is open: its tail looked for, or followed.
    bool IsOpen() const { return m_bOpen; }

    // How long the follower has been waiting for the file, in milliseconds on the clock; 0
    // while it is not.
    qint64 WaitingMs() const { return m_pThread ? m_pThread->WaitingMs() : 0; }

    // The oldest batch read and not taken yet, or none.
    std::optional<FollowBatch> TakeBatch() {
        return m_pThread ? m_pThread->TakeBatch() : std::nullopt;
    }

    // What was read and not taken yet is dropped.
    void DropBatches();
    // The colours, keywords and filter for the lines read from now on.
    void SetSettings(const SETTINGS_DATA& setting);

    // The scan for the tail under way, or null.
    const BackgroundTailScan* TailScan() const { return m_pTailScan.get(); }

  private:
    void StartFollowing(const logfile::TailScan& scan);

    QObject* m_receiver;
    std::function<void()> m_arrived;
    const Clock& m_clock;
    logfile::FilePath m_logPath;
    SETTINGS_DATA m_setting{};
    std::size_t m_keptRowCount = 0;
    bool m_bOpen = false;
    std::unique_ptr<logfile::TextStream> m_pLogFile;  // until the follower's thread takes it
    std::unique_ptr<BackgroundTailScan> m_pTailScan;  // while the tail is looked for
    std::unique_ptr<FollowerThread> m_pThread;        // while the log is followed
};
