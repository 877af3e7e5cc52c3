#pragma once

#include <QElapsedTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "logfile/textstream.h"
#include "settings/SettingsData.h"
#include "tail/BackgroundScan.h"
#include "tail/PhysicalLine.h"
#include "tail/RunSink.h"

class QObject;

// Follows one log: finds its tail when it is opened, then at every tick reads what the
// stream holds, numbers each piece by its physical line, styles it and hands the runs to a
// sink. With the filter on, a line is held until it holds a keyword (then it is shown from
// its start and the rest follows as it arrives) or ends without one (then it is dropped).
// Notices a log cut in place or replaced by rotation and starts it afresh; after a cut, what
// was not read yet is read first from the copy rotation left beside the log, when there is
// exactly one. Reads files only; never writes or locks them, and reopens the log only to
// follow a rotation.
class LogFollower {
  public:
    // sink receives every run shown; setting is the working copy whose colours, keywords and
    // filter apply to each line as it is read. Both must outlive the follower.
    LogFollower(RunSink& sink, const SETTINGS_DATA& setting);

    // Opens path and looks for its last tailLines lines on a worker; found runs on
    // receiver's thread once they are, unless the follower was closed before. False when the
    // path is no regular file that can be read.
    bool Open(const std::string& path, std::uint32_t tailLines, QObject* receiver,
              std::function<void()> found);
    // Places the stream at the tail the scan found and numbers from there.
    void PlaceAtTail(const logfile::TailScan& scan);
    // Stops looking for the tail without waiting for the disk.
    void CancelTailScan();
    // Stops following: the stream is closed and the number is 0.
    void Close();
    // One tick: at most 11 pieces from the stream styled into runs (pieces skipped past the
    // shown part of a long line not counted), and at most a few MiB read. Nothing without an
    // open log.
    void OnTimer();
    // Appends m_strLine with its number m_nLineNo as coloured runs, or nothing when the
    // filter is on and no keyword occurs; true when it appended the runs. A piece that
    // continues an open display line gets no number run of its own.
    bool AppendLine();

    // The scan for the tail under way, or null.
    const BackgroundTailScan* TailScan() const { return m_pTailScan.get(); }

    std::unique_ptr<logfile::TextStream> m_pLogFile;  // null when no log is open
    std::string m_strLine;                            // the text of the piece being shown
    std::int32_t m_nLineNo = 0;                       // number of the next piece's line

  private:
    // Numbers the pieces from the tail that a freshly opened log shows first.
    void StartNumbering(const logfile::TailPosition& tail);
    // The log starts afresh: shows the held start of the old file's last line if it holds a
    // keyword, ends an open display line; the next piece is line 1.
    void RestartNumbering();
    // The next piece: from the copy of a cut log while that holds more, then from the log.
    std::size_t ReadPiece(char* buffer);
    // Shows what may be shown of bytes, the next piece read, or holds it with the start of its
    // line, and advances the number when it ends its physical line. True when it counts
    // toward the pieces of a tick: it was shown, or it decided whether its line is.
    bool ShowPiece(std::string_view bytes);
    // Shows the held start of the line being read, ending with it when lineEnds, if the
    // filter lets it through; true when it did.
    bool ShowHeldLine(bool lineEnds);
    // What the file holds of the line being read is all there is for now: shows the held
    // start of it if it holds a keyword.
    void SettleHeldLine();
    // Appends m_strLine, the rest of a line already shown, in the text colour; behind its
    // number when the view was cleared since.
    void AppendRest();
    // The next piece starts a physical line, nothing of it held or shown.
    void StartLine();
    // After the path came to name another file, and the old one is read to its end: leaves
    // it for the new file, from its start, once the old one has been quiet for a second or
    // has been removed. False when the old file is still followed.
    bool FollowReplacement();
    // Ends an open display line of a line cut short with the mark "…".
    void AppendCutMark();
    // Ends an open display line with a line feed.
    void EndDisplayLine();

    RunSink& m_sink;
    const SETTINGS_DATA& m_setting;
    std::string m_strLogPath;
    std::unique_ptr<BackgroundTailScan> m_pTailScan;  // while the tail is looked for
    // While what the log held when it was cut is read from the copy beside it; null otherwise.
    std::unique_ptr<logfile::TextStream> m_pRotatedCopy;
    PhysicalLine m_line;           // where the next piece stands in its physical line
    std::string m_strHeld;         // the start of the line being read, not shown yet
    bool m_bHeldCut = false;       // m_strHeld reaches the limit of what is shown of a line
    bool m_bLineShown = false;     // the line being read is on display
    QElapsedTimer m_oldFileQuiet;  // since the replaced file last grew; invalid when not replaced
};
