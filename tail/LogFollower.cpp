#include "tail/LogFollower.h"

#include <array>

#include "text/codepage.h"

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
// A writer goes on appending to a log renamed away until it reopens the path; the old file
// is left once it has been this long without growing.
constexpr qint64 kRotationQuietMs = 1000;

// Line numbers wrap around like the 32-bit counter they are, never overflowing.
std::int32_t Shown(logfile::LineNumber lineNumber) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lineNumber.Value()));
}

std::int32_t AfterLine(std::uint64_t lineNumber) {
    return Shown(logfile::LineNumber{lineNumber + 1});
}

}  // namespace

LogFollower::LogFollower(RunSink& sink, const SETTINGS_DATA& setting)
    : m_sink(sink), m_setting(setting) {}

bool LogFollower::Open(const std::string& path, std::uint32_t tailLines, QObject* receiver,
                       std::function<void()> found) {
    m_pLogFile = logfile::TextStream::Open(path);
    if (!m_pLogFile) {
        return false;
    }
    m_strLogPath = path;
    // Counting a large log takes as long as its disk needs; the window goes on answering.
    m_pTailScan = std::make_unique<BackgroundTailScan>(
        *m_pLogFile, tailLines, kReadCount - 1, receiver,
        [this, found = std::move(found)](const logfile::TailScan& scan) {
            PlaceAtTail(scan);
            found();
        });
    return true;
}

void LogFollower::PlaceAtTail(const logfile::TailScan& scan) {
    m_pTailScan.reset();
    StartNumbering(m_pLogFile->PlaceAtTail(scan));
}

void LogFollower::CancelTailScan() { m_pTailScan.reset(); }

void LogFollower::Close() {
    CancelTailScan();
    m_pLogFile.reset();
    m_nLineNo = 0;
}

void LogFollower::StartNumbering(const logfile::TailPosition& tail) {
    // The first piece shown belongs to the physical line after the line feeds before it; a
    // piece that continues a line gets the number run like any other first piece.
    m_nLineNo = Shown(logfile::LineAfter(tail.lineFeedCount));
    m_line.Restart();
    m_oldFileQuiet.invalidate();
}

void LogFollower::RestartNumbering() {
    EndDisplayLine();
    m_nLineNo = 1;
    m_line.Restart();
    m_oldFileQuiet.invalidate();
}

void LogFollower::OnTimer() {
    if (!m_pLogFile) {
        return;
    }
    switch (m_pLogFile->Check(m_strLogPath)) {
        case logfile::FileChange::Unchanged:
            m_oldFileQuiet.invalidate();
            break;
        case logfile::FileChange::Truncated:
            // Cut in place (copy-truncate rotation): the writer starts the file afresh.
            m_pLogFile->Rewind();
            RestartNumbering();
            break;
        case logfile::FileChange::Replaced:
            // Renamed away and made anew: the old file is read for as long as it grows.
            if (!m_oldFileQuiet.isValid()) {
                m_oldFileQuiet.start();
            }
            break;
        case logfile::FileChange::Missing:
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

bool LogFollower::ShowPiece(std::string_view bytes) {
    const Piece piece = m_line.Take(bytes, text::CodePage::User());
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

bool LogFollower::FollowReplacement() {
    if (!m_oldFileQuiet.isValid() ||
        (!m_oldFileQuiet.hasExpired(kRotationQuietMs) && !m_pLogFile->Removed())) {
        return false;
    }
    std::unique_ptr<logfile::TextStream> next = logfile::TextStream::Open(m_strLogPath);
    if (!next) {
        return false;
    }
    m_pLogFile = std::move(next);
    RestartNumbering();
    return true;
}
