#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "logfile/filepath.h"
#include "logfile/quantities.h"

namespace logfile {

struct TailScan;

// What became of a followed file since it was opened.
enum class FileChange {
    Unchanged,   // the same file, at least as long as what was read (it may have grown)
    Truncated,   // the same file, now shorter than the read position or no longer holding the
                 // first bytes or the bytes last read (cut and written anew past the read position)
    Replaced,    // the path now names another file
    Missing,     // the path names no file at the moment
    Unreadable,  // the open file's status cannot be read (ReadError says why)
};

// Where a freshly opened log shows its tail: the stream is placed at the start of line
// skippedCount + 1 of lineCount lines (as ReadLine delivers them), which lies in physical line
// LineAfter(lineFeedCount) of the file, lineByteCount bytes after that physical line's start.
struct TailPosition {
    LineCount lineCount;
    LineCount skippedCount;
    LineCount lineFeedCount;
    ByteCount lineByteCount;
};

// A log read the way a C text-mode stream opened with "r" delivers it:
//  - CR LF arrives as LF; a lone CR stays; a CR that is the last byte written so far is held
//    back until the next byte shows whether it begins a CR LF;
//  - a Ctrl-Z byte (0x1A) ends the data for good;
//  - the end of the file is never sticky: a later read returns what was appended meanwhile.
// The file is opened read-only and never locked or written, so its writer goes on undisturbed.
class TextStream {
  public:
    // Opens path for reading without blocking. Null when the path cannot be opened or names
    // something other than a regular file (a folder, FIFO, socket or device); then *error,
    // when given, says why, as OpenRegularFileForReading does.
    static std::unique_ptr<TextStream> Open(const FilePath& path, int* error = nullptr);
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    // fgets: stores at most count - 1 bytes into buf, up to and including the next LF or up
    // to what the file holds now, and ends them with a NUL (buf holds count bytes). Returns
    // how many bytes were stored (NULs inside the line included); 0 when there is nothing to
    // read now, and always when count < 2. A read of the file that fails delivers nothing and
    // leaves the place as it was; ReadError says why.
    std::size_t ReadLine(char* buf, int count);

    // The error number of the last read or look at the open file, when it failed; 0 when it
    // worked.
    int ReadError() const;

    // Bytes the file held at the last look beyond what was delivered.
    ByteCount UndeliveredByteCount() const;

    // Starts a new reading of the file at the tail that a scan of it found (ScanTail with
    // count - 1 bytes a line), and says where that is.
    TailPosition PlaceAtTail(const TailScan& scan);

    // Starts a new reading of the file at offset, as if the bytes before it had been taken.
    void PlaceAt(FileOffset offset);

    // The offset in the file of the next byte that ReadLine delivers (the stream may have
    // taken bytes beyond it already).
    FileOffset DeliveredOffset() const;

    // Whether the regular file open at descriptor holds, just before the offset up to which
    // this stream has taken bytes, the last few KiB it took, as a copy of this file would.
    // False when the stream has taken nothing yet or the file cannot be read.
    bool HoldsLastTaken(int descriptor) const;

    // The file open, as its status named it when it was opened.
    dev_t Device() const;
    ino_t Inode() const;

    // The open file, for reading it beside the stream (by offset only, never moving it); the
    // stream keeps owning it.
    int Descriptor() const;

    // Starts a new reading of the file from its first byte; a Ctrl-Z met before counts no more.
    void Rewind();

    // Compares the open file with what path names now: Unreadable when its status cannot be
    // read; Truncated when the file is shorter
    // than what the stream has taken from it or, when it was written since the last Check,
    // no longer holds its first few KiB or the last few KiB taken from it; else Missing
    // when path names nothing, else Replaced when path names another file, else Unchanged.
    FileChange Check(const FilePath& path);

    // Whether the open file has been removed: no name in any folder leads to it any more.
    bool Removed() const;

  private:
    explicit TextStream(int descriptor);
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace logfile
