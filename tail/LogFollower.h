#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "logfile/filepath.h"
#include "tail/BackgroundTailScan.h"
#include "tail/FilterStyle.h"
#include "tail/FollowerThread.h"

class Clock;
class QObject;

namespace logfile {
class TextStream;
}

// The owner's side of following one log: has it opened and its tail found on a worker, then
// follows it on a thread of its own (FollowerThread), whose finished batches the owner's thread
// takes from its mailbox. Nothing of the file is touched on the owner's thread, so a file system
// that stops answering never holds it. New settings reach the follower as a message.
class LogFollower {
  public:
    // What an open tells the owner, on the receiver's thread, unless the follower was closed
    // before.
    struct Answers {
        // The open answered: 0 when the log is open and its tail is looked for, else the error
        // number why it cannot be opened, as logfile::TextStream::Open gives it; the follower
        // is closed then.
        std::function<void(int error)> opened;
        // The tail was found and the log is followed: 0. Else no thread could be started for
        // the log (its open, its count or the follower; also before the open answered): the
        // error number why, and the follower is closed.
        std::function<void(int error)> followed;
    };

    // arrived runs on receiver's thread when batches wait to be taken (TakeBatch) that did not
    // before; receiver must outlive the follower.
    // clock: what the follower's waits are measured on (its ticks, WaitingMs, and the second a
    // renamed log must stay quiet); its threads read it, and one may go on after the follower
    // while a read hangs, so it must live to the end of the process, as Clock::Steady() does.
    LogFollower(QObject* receiver, std::function<void()> arrived, const Clock& clock);
    ~LogFollower();
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;

    // Closes what was open, then has path opened and its last tailLines lines looked for on a
    // worker, and tells answers how that went; once the tail is found, follows from there with
    // setting, making at most keptRowCount rows of a tick. Returns at once. The folder of path
    // stays in use while the log is opened and followed, which a hung file system can make
    // the rest of the process.
    void Open(const logfile::FilePath& path, std::uint32_t tailLines, const FilterStyle& setting,
              std::size_t keptRowCount, Answers answers);
    // Stops opening the log and looking for its tail without waiting for the file system.
    void CancelTailScan();
    // Stops following without waiting for the file: no batch waits or arrives after this.
    void Close();
    // Whether a log is open: its open asked for and not failed, its tail looked for, or it is
    // followed.
    bool IsOpen() const { return m_bOpen; }
    // Whether the log is followed: its tail was found and the follower's thread runs.
    bool Running() const { return m_pThread != nullptr; }

    // How long the open, or the follower, has been waiting for the file, in milliseconds on the
    // clock; 0 while neither is (the count of the tail is not measured: a large log takes its
    // time).
    qint64 WaitingMs() const;

    // The oldest batch read and not taken yet, or none.
    std::optional<FollowBatch> TakeBatch() {
        return m_pThread ? m_pThread->TakeBatch() : std::nullopt;
    }

    // What was read and not taken yet is dropped.
    void DropBatches();
    // The colours, keywords and filter for the lines read from now on.
    void SetSettings(const FilterStyle& setting);

    // The opening and the scan for the tail under way, or null.
    const BackgroundTailScan* TailScan() const { return m_pTailScan.get(); }

  private:
    void Opened(int error);
    void StartFollowing(std::unique_ptr<logfile::TextStream> stream, const logfile::TailScan& scan);
    // Closes and tells the owner that no thread could be started for the log.
    void NotStarted(int error);

    QObject* m_receiver;
    std::function<void()> m_arrived;
    const Clock& m_clock;
    logfile::FilePath m_logPath;
    FilterStyle m_setting{};
    std::size_t m_keptRowCount = 0;
    bool m_bOpen = false;
    Answers m_answers;
    std::optional<std::int64_t> m_openAskedMs;        // when the open under way was asked
    std::unique_ptr<BackgroundTailScan> m_pTailScan;  // while the tail is looked for
    std::unique_ptr<FollowerThread> m_pThread;        // while the log is followed
};
