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
    Unchanged,   // the same file, not cut (it may have grown)
    Truncated,   // the same file, written and its reads no longer reaching the read position, or
                 // it no longer holding the first bytes or the bytes last read (cut and written
                 // anew past the read position)
    Replaced,    // the path now names another file
    Missing,     // the path names no file at the moment
    Unreadable,  // the open file's status cannot be read (ReadError says why)
};

// Where a freshly opened log shows its tail: the stream is placed at the start of line
// skippedCount + 1 of lineCount lines (as the scan split them), which lies in physical line
// LineAfter(lineFeedCount) of the file, lineByteCount bytes after that physical line's start.
struct TailPosition {
    LineCount lineCount;
    LineCount skippedCount;
    LineCount lineFeedCount;
    ByteCount lineByteCount;
};

// A log read line by line under the rules of logfile/textmode.h:
//  - CR LF arrives as LF; a lone CR stays; a CR that is the last byte written so far is held
//    back until the next byte shows whether it begins a CR LF;
//  - every other byte arrives as it is, NUL and Ctrl-Z (0x1A) too;
//  - the end of the file is never sticky: a later read returns what was appended meanwhile;
//  - the file holds what its reads give, also beyond the size its status says (files of /proc
//    and /sys, some FUSE and network files read past it).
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
    // ReadLine, except that a line the file holds only the start of so far (a piece shorter
    // than count - 1 bytes without a line feed) is not delivered: 0 until its rest arrives or
    // ReadLine takes it as it is.
    std::size_t ReadEndedLine(char* buf, int count);

    // The error number of the last read or look at the open file, when it failed; 0 when it
    // worked.
    int ReadError() const;

    // Where the file was last seen to end: what its status said at the last look that found
    // it written, or where its reads ended, whichever came later (never less than what was
    // taken from it).
    FileOffset SeenEndOffset() const;

    // Starts a new reading of the file at the tail that a scan of it found (ScanTail with
    // count - 1 bytes a line, or with kWholeLines for any count), and says where that is.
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

    // Starts a new reading of the file from its first byte.
    void Rewind();

    // Compares the open file with what path names now: Unreadable when its status cannot be
    // read; Truncated when its status changed since the last Check and the file, read, no
    // longer reaches the offset up to which the stream has taken bytes or no longer holds its
    // first few KiB or the last few KiB taken from it (cut, or cut and written anew past that
    // offset); else Missing when path names nothing, else Replaced when path names another
    // file, else Unchanged. The size in the status alone tells no cut: some files read past it.
    FileChange Check(const FilePath& path);

    // Whether the open file has been removed: no name in any folder leads to it any more.
    bool Removed() const;

  private:
    explicit TextStream(int descriptor);
    // ReadLine; unfinished: whether the start of a line the file does not hold the rest of yet
    // is delivered.
    std::size_t Deliver(char* buf, int count, bool unfinished);
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace logfile
