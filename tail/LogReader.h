#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "logfile/textstream.h"
#include "tail/BatchBuilder.h"
#include "tail/Clock.h"
#include "tail/FilterStyle.h"
#include "tail/FollowBatch.h"
#include "tail/PhysicalLine.h"
#include "text/linedecoder.h"

// Reads one followed log, tick by tick, into batches for the view: numbers each piece the
// stream delivers by its physical line, finds the keyword of the lines shown, and with the
// filter on holds a line until it holds a keyword (then it is handed on from its start and the
// rest follows as it arrives) or ends without one (then it is dropped). Notices a log cut in
// place or replaced by rotation and starts it afresh; after a cut, what was not read yet is
// read first from the copy rotation left beside the log, when there is exactly one, for as long
// as that copy grows. Notices a log deleted, and reads on what it holds until a new one is
// there. A read or look at the file that fails keeps the place, and is tried again at the next
// tick. Each of these events is handed on as a follow::Event among the line records. Reads
// files only, never writes or locks them; used by one thread at a time.
class LogReader {
  public:
    // stream: the log opened at path, whose folder stays in use as long as the reader (the
    // path is looked at again, and copies are looked for beside it). keptRowCount: how many
    // rows the view keeps; of more in one tick only the last are made. codePage: how the log's
    // bytes are read as text. clock: what the second a renamed log must stay quiet is measured
    // on; it must outlive the reader.
    LogReader(std::unique_ptr<logfile::TextStream> stream, logfile::FilePath path,
              const FilterStyle& setting, std::size_t keptRowCount,
              const text::CodePage& codePage = text::CodePage::User(),
              const Clock& clock = Clock::Steady());
    ~LogReader();
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // The file followed when the reader was made.
    dev_t Device() const { return m_pLogFile->Device(); }
    ino_t Inode() const { return m_pLogFile->Inode(); }
    // Places the stream at the tail the scan found and numbers from there; a read that failed
    // during the scan is told by an event in the next tick's batch.
    void PlaceAtTail(const logfile::TailScan& scan);
    // One tick: checks the file and reads what it holds now, at most a few MiB (a faster
    // writer is caught up over the next ticks), into the batch returned (empty when nothing
    // is to be shown).
    FollowBatch Tick();
    // The colours, keywords and filter for the lines read from now on.
    void SetSettings(const FilterStyle& setting) { m_setting = setting; }

  private:
    void StartNumbering(const logfile::TailPosition& tail);
    // The log starts afresh: shows the held start of the old file's last line if it holds a
    // keyword, and ends it; the next piece is line 1.
    void RestartNumbering();
    // The next piece, read into the builder's room: from the copy of a cut log while that
    // holds more, then from the log.
    std::string_view ReadPiece();
    // Shows what may be shown of bytes, the next piece read, or holds it with the start of
    // its line, and advances the number when it ends its physical line.
    void ShowPiece(std::string_view bytes);
    // Shows line, the start of the line being read, if the filter lets it through; true
    // when it did.
    bool ShowLine(std::string_view line, bool cut);
    // What the file holds of the line being read is all there is for now: shows the held
    // start of it if it holds a keyword.
    void SettleHeldLine();
    // A record of the line being read, begun in this tick and not ended, takes more of it:
    // the one open, or a new one that continues the line.
    void ContinueRecord();
    // The line being read gets no more bytes: its end is handed on, if it was shown.
    void EndLine();
    void StartLine();
    bool FollowReplacement();
    // After a cut: the log is read again from its start, what it held beyond what was
    // delivered read first from a copy beside it when there is one, else told as lost.
    void StartAfterCut();
    // Whether the copy being read has grown within the last second.
    bool CopyGrowing();
    // Whether more than the second a rotation takes has passed since sinceMs (on m_clock).
    bool QuietSince(std::int64_t sinceMs) const;
    // The copy holds no more: the cut log follows, what the copy lacked told as lost.
    void LeaveRotatedCopy();
    // The path names nothing: tells once that the log was deleted when that is sure.
    void NoticeDeleted();
    // A read or look that failed with error, or worked (error 0): told when that changes.
    void ReadResult(int error);

    std::unique_ptr<logfile::TextStream> m_pLogFile;
    logfile::FilePath m_logPath;
    FilterStyle m_setting;
    std::size_t m_keptRowCount;
    std::int32_t m_nLineNo = 0;  // the number of the line being read
    // While what the log held when it was cut is read from the copy beside it; null otherwise.
    std::unique_ptr<logfile::TextStream> m_pRotatedCopy;
    std::string m_strCopyName;          // the copy's file name
    int m_nCopyLineCount = 0;           // lines read from the copy
    bool m_bCopyLineOpen = false;       // the copy's last piece read does not end its line
    logfile::FileOffset m_logSeenEnd;   // where the log was seen to end before its cut
    logfile::FileOffset m_copySeenEnd;  // where the copy was seen to end
    std::int64_t m_copyGrewMs = 0;      // when it was last seen to grow (on m_clock)
    int m_nReadError = 0;       // the error of the failing reads, told once; 0 while they work
    PhysicalLine m_line;        // where the next piece stands in its physical line
    std::string m_strHeld;      // the start of the line being read, not shown yet
    bool m_bHeldCut = false;    // m_strHeld reaches the limit of what is shown of a line
    bool m_bLineShown = false;  // the line being read was handed on
    // When the replaced file last grew (on m_clock); empty while the file is not replaced.
    std::optional<std::int64_t> m_oldFileGrewMs;
    // Since when the path has named nothing (on m_clock); empty while it names a file.
    std::optional<std::int64_t> m_missingSinceMs;
    bool m_bDeletedSaid = false;  // the log's deletion was told
    const text::CodePage& m_codePage;
    const Clock& m_clock;
    BatchBuilder m_builder;
    text::LineDecoder m_decoder;
};
