#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

#include "tail/FilterStyle.h"
#include "tail/FollowBatch.h"

class BatchArrival;
class Clock;
class LogReader;
class QObject;

namespace logfile {
struct TailScan;
}

// Follows a log on a thread of its own: places its reader at the tail found, then every
// 100 ms on its clock checks the file and reads what is new. Each batch with something to show goes
// into a mailbox the owner takes from (TakeBatch); the receiver's thread is woken once when the
// mailbox stops being empty, and not while nothing arrives. The mailbox is bounded: while it
// is full the follower waits for the owner instead of reading on.
// The thread is the file's worker (tail/FileWorkers.h): a read that never returns holds that
// one thread, and the owner never waits for it.
class FollowerThread {
  public:
    // Starts following with reader from scan's tail. arrived runs on receiver's thread when
    // batches wait in the mailbox that did not before; receiver must outlive this object, and
    // arrived may still run once after it is gone (TakeBatch then finds nothing, as the owner's
    // next follower starts with an empty mailbox). clock: what the ticks are paced by and
    // WaitingMs is measured on; the thread reads it, and the thread may go on after this object
    // while a read hangs, so it must live to the end of the process, as Clock::Steady() does.
    FollowerThread(std::unique_ptr<LogReader> reader, const logfile::TailScan& scan,
                   QObject* receiver, std::function<void()> arrived, const Clock& clock);
    // Stops following: the mailbox is emptied and takes nothing from now on. Does not wait for
    // the thread, which ends after the read under way, if any, returns.
    ~FollowerThread();
    FollowerThread(const FollowerThread&) = delete;
    FollowerThread& operator=(const FollowerThread&) = delete;

    // False when no thread could be started; nothing is followed then, and StartError says
    // why (an error number, as filework::Submit gives it; 0 once started).
    bool Started() const { return m_startError == 0; }
    int StartError() const { return m_startError; }
    // The oldest batch in the mailbox, which makes room for the follower; none when it is empty.
    std::optional<FollowBatch> TakeBatch();
    // What the batches in the mailbox hold now, in bytes. The follower adds no batch while it
    // is kMailboxByteLimit or more, so it never exceeds that by more than one tick's batch.
    std::size_t MailboxByteCount() const;
    static constexpr std::size_t kMailboxByteLimit = std::size_t{8} << 20;
    // Empties the mailbox: what was read and not taken yet is not handed on.
    void DropBatches();
    // A message, taken at the start of the next tick: the colours, keywords and filter for the
    // lines read from then on.
    void SetSettings(const FilterStyle& setting);
    // How long the look at the file or the read under way has been waiting for the file, in
    // milliseconds on the clock; 0 between ticks.
    qint64 WaitingMs() const;

    // The name the thread carries while it follows.
    static const char* const kThreadName;

    // What the owner and the thread share; the last of them frees it.
    struct Shared;

  private:
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<BatchArrival> m_pArrival;
    int m_startError = 0;
};
