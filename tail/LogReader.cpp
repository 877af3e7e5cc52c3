#include "tail/LogReader.h"

#include "logfile/rotatedcopy.h"
#include "logfile/tailscan.h"
#include "tail/LineStyling.h"
#include "text/codepage.h"

namespace {

using Role = FollowBatch::RunRole;

// What a C text stream read with fgets would give: a 9192-byte buffer and a count of 9191,
// so at most 9190 bytes a line.
constexpr std::size_t kReadBufferSize = 9192;
constexpr int kReadCount = 9191;
// A tick reads at most this much, so that what it hands on is bounded in memory; a writer
// that writes more in a tick is caught up over the next ones.
constexpr std::size_t kTickByteLimit = std::size_t{4} << 20;
// A writer goes on appending to a log renamed away until it reopens the path; the old file
// is left once it has been this long without growing.
constexpr std::int64_t kRotationQuietMs = 1000;

// Line numbers wrap around like the 32-bit counter they are, never overflowing.
std::int32_t Shown(logfile::LineNumber lineNumber) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lineNumber.Value()));
}

std::int32_t AfterLine(std::int32_t lineNumber) {
    return Shown(logfile::LineNumber{static_cast<std::uint32_t>(lineNumber) + std::uint64_t{1}});
}

// What the log was seen to hold up to seenEnd beyond readEnd, where reading it ended.
std::uint64_t LostByteCount(logfile::FileOffset seenEnd, logfile::FileOffset readEnd) {
    return seenEnd > readEnd ? (seenEnd - readEnd).Value() : 0;
}

}  // namespace

LogReader::LogReader(std::unique_ptr<logfile::TextStream> stream, logfile::FilePath path,
                     const FilterStyle& setting, std::size_t keptRowCount,
                     const text::CodePage& codePage, const Clock& clock)
    : m_pLogFile(std::move(stream)),
      m_logPath(std::move(path)),
      m_setting(setting),
      m_keptRowCount(keptRowCount),
      m_codePage(codePage),
      m_clock(clock),
      m_decoder(codePage) {}

LogReader::~LogReader() = default;

void LogReader::PlaceAtTail(const logfile::TailScan& scan) {
    StartNumbering(m_pLogFile->PlaceAtTail(scan));
    ReadResult(scan.readError);
}

void LogReader::StartNumbering(const logfile::TailPosition& tail) {
    // The first piece shown belongs to the physical line after the line feeds before it, also
    // when it continues that line.
    m_nLineNo = Shown(logfile::LineAfter(tail.lineFeedCount));
    StartLine();
    m_oldFileGrewMs.reset();
}

void LogReader::RestartNumbering() {
    // The old file's unfinished last line gets no more bytes.
    SettleHeldLine();
    EndLine();
    m_nLineNo = 1;
    StartLine();
    m_oldFileGrewMs.reset();
}

void LogReader::StartLine() {
    m_line.Restart();
    m_strHeld.clear();
    m_bHeldCut = false;
    m_bLineShown = false;
}

FollowBatch LogReader::Tick() {
    const logfile::FileChange change = m_pLogFile->Check(m_logPath);
    switch (change) {
        case logfile::FileChange::Unchanged:
            m_oldFileGrewMs.reset();
            // The path leads to the file again: a later removal is said anew.
            m_missingSinceMs.reset();
            m_bDeletedSaid = false;
            break;
        case logfile::FileChange::Truncated:
            StartAfterCut();
            break;
        case logfile::FileChange::Replaced:
            // Renamed away and made anew: the old file is read for as long as it grows.
            if (!m_oldFileGrewMs) {
                m_oldFileGrewMs = m_clock.NowMs();
            }
            m_missingSinceMs.reset();
            break;
        case logfile::FileChange::Missing:
            // Read what the old file still holds, then say whether it was deleted; the path is
            // looked at again next tick.
            break;
        case logfile::FileChange::Unreadable:
            // Nothing is read until the file answers again; the place stays.
            ReadResult(m_pLogFile->ReadError());
            return m_builder.Take(m_setting, m_decoder, m_keptRowCount);
    }
    for (std::size_t readCount = 0; readCount < kTickByteLimit;) {
        const std::string_view piece = ReadPiece();
        if (piece.empty()) {
            if (!FollowReplacement()) {
                break;
            }
            continue;
        }
        if (m_oldFileGrewMs) {
            m_oldFileGrewMs = m_clock.NowMs();
        }
        // Reading works again: said before what it reads.
        ReadResult(0);
        readCount += piece.size();
        ShowPiece(piece);
    }
    ReadResult(m_pLogFile->ReadError());
    SettleHeldLine();
    if (change == logfile::FileChange::Missing) {
        NoticeDeleted();
    }
    return m_builder.Take(m_setting, m_decoder, m_keptRowCount);
}

void LogReader::NoticeDeleted() {
    // Rotation renames a log away and makes it anew at once: a name gone for a second, or a
    // file that no name leads to any more, is a log deleted.
    if (!m_missingSinceMs) {
        m_missingSinceMs = m_clock.NowMs();
    }
    if (m_bDeletedSaid || (!QuietSince(*m_missingSinceMs) && !m_pLogFile->Removed())) {
        return;
    }
    m_bDeletedSaid = true;
    m_builder.AddEvent(follow::Deleted{});
}

void LogReader::StartAfterCut() {
    // Cut in place (copy-truncate rotation): the writer starts the file afresh. What the old
    // file held beyond what was shown is read first from the copy, if one can be told apart
    // beside it, numbered on.
    m_pRotatedCopy = logfile::OpenRotatedCopy(m_logPath, *m_pLogFile, &m_strCopyName);
    m_nCopyLineCount = 0;
    m_bCopyLineOpen = false;
    const logfile::FileOffset seenEnd = m_pLogFile->SeenEndOffset();
    const logfile::FileOffset deliveredEnd = m_pLogFile->DeliveredOffset();
    m_pLogFile->Rewind();
    if (m_pRotatedCopy) {
        // Rotation may cut the log before its copy is whole: the copy is read for as long as
        // it grows.
        m_logSeenEnd = seenEnd;
        m_copySeenEnd = m_pRotatedCopy->SeenEndOffset();
        m_copyGrewMs = m_clock.NowMs();
        return;
    }
    RestartNumbering();
    m_builder.AddEvent(follow::Cut{LostByteCount(seenEnd, deliveredEnd)});
}

bool LogReader::CopyGrowing() {
    const logfile::FileOffset seenEnd = m_pRotatedCopy->SeenEndOffset();
    if (seenEnd != m_copySeenEnd) {
        m_copySeenEnd = seenEnd;
        m_copyGrewMs = m_clock.NowMs();
    }
    return !QuietSince(m_copyGrewMs);
}

bool LogReader::QuietSince(std::int64_t sinceMs) const {
    return m_clock.NowMs() - sinceMs > kRotationQuietMs;
}

void LogReader::LeaveRotatedCopy() {
    const logfile::FileOffset copyEnd = m_pRotatedCopy->DeliveredOffset();
    m_pRotatedCopy.reset();
    RestartNumbering();
    m_builder.AddEvent(follow::RotatedCopy{m_strCopyName, m_nCopyLineCount});
    m_builder.AddEvent(follow::Cut{LostByteCount(m_logSeenEnd, copyEnd)});
}

void LogReader::ReadResult(int error) {
    if (error == m_nReadError) {
        return;
    }
    if (error == 0) {
        m_builder.AddEvent(follow::Resumed{});
    } else {
        m_builder.AddEvent(follow::ReadError{error});
    }
    m_nReadError = error;
}

std::string_view LogReader::ReadPiece() {
    char* buffer = m_builder.Room(kReadBufferSize);
    if (m_pRotatedCopy) {
        // The start of a line at the copy's end waits for its rest while the copy grows.
        if (const std::size_t length = m_pRotatedCopy->ReadEndedLine(buffer, kReadCount)) {
            return {buffer, length};
        }
        if (CopyGrowing()) {
            return {};
        }
        // Quiet for a second: the copy holds all it will of the old log.
        if (const std::size_t length = m_pRotatedCopy->ReadLine(buffer, kReadCount)) {
            return {buffer, length};
        }
        // The cut log follows from its start.
        LeaveRotatedCopy();
    }
    return {buffer, m_pLogFile->ReadLine(buffer, kReadCount)};
}

void LogReader::ShowPiece(std::string_view bytes) {
    const ShownPiece piece = m_line.Take(bytes, m_codePage);
    if (!piece.bSkipped && m_bLineShown) {
        if (!piece.text.empty()) {
            ContinueRecord();
            m_builder.AddBytes(piece.text, Role::Text);
        }
        if (piece.bCut) {
            ContinueRecord();
            m_builder.CutLine();
        }
    } else if (!piece.bSkipped) {
        // Without the filter a line is shown as it comes, straight from where it was read.
        if (m_setting.bFilter == 0 && m_strHeld.empty()) {
            ShowLine(piece.text, piece.bCut);
        } else {
            m_strHeld.append(piece.text);
            m_bHeldCut = piece.bCut;
            if (m_setting.bFilter == 0) {
                ShowLine(m_strHeld, m_bHeldCut);
            }
        }
    }
    // With the filter a line is decided on all that the file holds of it: at its end, or
    // once the tick has read what there is.
    if (!m_bLineShown && piece.bEndsLine && !m_strHeld.empty()) {
        ShowLine(m_strHeld, m_bHeldCut);
    }
    if (m_pRotatedCopy) {
        // A line is counted at its first piece from the copy, so that one the copy ends
        // inside counts too.
        m_nCopyLineCount += !m_bCopyLineOpen;
        m_bCopyLineOpen = !piece.bEndsLine;
    }
    if (piece.bEndsLine) {
        EndLine();
        m_nLineNo = AfterLine(m_nLineNo);
        StartLine();
    }
}

bool LogReader::ShowLine(std::string_view line, bool cut) {
    m_builder.BeginRecord(m_nLineNo, false);
    if (!StyleLine(line, m_setting, m_codePage, m_builder)) {
        m_builder.DropRecord();
        return false;
    }
    m_strHeld.clear();
    m_bLineShown = true;
    if (cut) {
        m_builder.CutLine();
    }
    return true;
}

void LogReader::SettleHeldLine() {
    // An empty start holds no keyword, and without the filter nothing stays held.
    if (!m_bLineShown && !m_strHeld.empty()) {
        ShowLine(m_strHeld, m_bHeldCut);
    }
}

void LogReader::ContinueRecord() {
    if (!m_builder.RecordOpen()) {
        m_builder.BeginRecord(m_nLineNo, true);
    }
}

void LogReader::EndLine() {
    if (m_bLineShown) {
        ContinueRecord();
        m_builder.EndLine();
    }
}

bool LogReader::FollowReplacement() {
    // What the copy of a cut log holds comes first.
    if (m_pRotatedCopy || !m_oldFileGrewMs ||
        (!QuietSince(*m_oldFileGrewMs) && !m_pLogFile->Removed())) {
        return false;
    }
    std::unique_ptr<logfile::TextStream> next = logfile::TextStream::Open(m_logPath);
    if (!next) {
        return false;
    }
    m_pLogFile = std::move(next);
    m_missingSinceMs.reset();
    m_bDeletedSaid = false;
    RestartNumbering();
    m_builder.AddEvent(follow::Switched{});
    return true;
}
