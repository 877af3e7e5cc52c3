#include "logfile/textstream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "logfile/regularfile.h"
#include "logfile/tailscan.h"
#include "logfile/textmode.h"

namespace logfile {

namespace {

constexpr std::size_t kReadByteCount = std::size_t{64} << 10;
// How many of the last bytes taken from the file are kept to tell, once the file has changed,
// whether it still holds them (a log cut and written anew past the read position does not),
// and whether another file is a copy of what was read: enough that unrelated files of lines
// alike, heartbeats for instance, differ somewhere.
constexpr std::size_t kRememberedByteCount = std::size_t{4} << 10;
// How many of the file's first bytes are kept for the same purpose: a writer that starts the
// file anew writes a new head (a start line, a process id, a time), even where it refills the
// file with the same lines up to and past the read position.
constexpr std::size_t kHeadByteCount = 4096;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

struct TextStream::State {
    int descriptor;
    dev_t device;
    ino_t inode;
    // Bytes taken from the file and not yet delivered are buffer[beginIndex, endIndex); the
    // next byte to take from the file is at readOffset.
    std::vector<char> buffer;
    std::size_t beginIndex = 0;
    std::size_t endIndex = 0;
    std::uint64_t readOffset = 0;
    // The file's bytes just before readOffset, as they were taken: remembered[0, rememberedCount).
    std::array<char, kRememberedByteCount> remembered;
    std::size_t rememberedCount = 0;
    // The file's first bytes as they were taken: head[0, headCount), all the bytes before
    // readOffset up to kHeadByteCount.
    std::array<char, kHeadByteCount> head;
    std::size_t headCount = 0;
    // Size and modification time in the file's status when it was last looked at.
    std::uint64_t statusSize = 0;
    timespec statusModified{};
    // Where the file was last seen to end: its status's size at the last look that found it
    // written, or where its reads ended, whichever came later.
    std::uint64_t seenEndOffset = 0;
    // The error number of the last read or status that failed, 0 once one works again.
    int error = 0;

    // Keeps the last bytes of those that were remembered followed by count bytes just taken.
    void Remember(const char* bytes, std::size_t count) {
        const std::size_t keptCount =
            std::min(rememberedCount, kRememberedByteCount - std::min(count, kRememberedByteCount));
        std::memmove(remembered.data(), remembered.data() + rememberedCount - keptCount, keptCount);
        const std::size_t newCount = std::min(count, kRememberedByteCount);
        std::memcpy(remembered.data() + keptCount, bytes + count - newCount, newCount);
        rememberedCount = keptCount + newCount;
    }

    // Keeps what of count bytes just taken at offset lies in the file's head.
    void RememberHead(std::uint64_t offset, const char* bytes, std::size_t count) {
        if (offset != headCount || headCount == kHeadByteCount) return;
        const std::size_t newCount = std::min(count, kHeadByteCount - headCount);
        std::memcpy(head.data() + headCount, bytes, newCount);
        headCount += newCount;
    }

    // Whether the file open at file holds the count bytes at kept at offset; nothing when it
    // cannot be read.
    static std::optional<bool> Holds(int file, std::uint64_t offset, const char* kept,
                                     std::size_t count) {
        std::array<char, std::max(kHeadByteCount, kRememberedByteCount)> now;
        const ssize_t got = ::pread(file, now.data(), count, static_cast<off_t>(offset));
        if (got < 0) return std::nullopt;
        return got == static_cast<ssize_t>(count) && std::memcmp(now.data(), kept, count) == 0;
    }

    // Whether the file open at file holds the remembered bytes just before readOffset.
    std::optional<bool> HoldsRemembered(int file) const {
        return Holds(file, readOffset - rememberedCount, remembered.data(), rememberedCount);
    }

    // Whether the file's reads reach readOffset. A read that fails tells nothing, and is taken
    // as a yes.
    bool ReachesReadOffset() const {
        char last;
        return readOffset == 0 ||
               ::pread(descriptor, &last, 1, static_cast<off_t>(readOffset - 1)) != 0;
    }

    // Whether the file still holds the head and the remembered bytes just before readOffset
    // (and so reaches it). A read that fails tells nothing, and is taken as a yes.
    bool StillHoldsWhatWasRead() const {
        return Holds(descriptor, 0, head.data(), headCount).value_or(true) &&
               (rememberedCount > 0 ? HoldsRemembered(descriptor).value_or(true)
                                    : ReachesReadOffset());
    }

    // Takes bytes from the file until at least wantedCount are buffered or the file ends.
    // Every call asks the file again, so its end is never sticky.
    void Fill(std::size_t wantedCount) {
        if (endIndex - beginIndex >= wantedCount) return;
        std::copy(buffer.begin() + beginIndex, buffer.begin() + endIndex, buffer.begin());
        endIndex -= beginIndex;
        beginIndex = 0;
        if (buffer.size() < wantedCount) buffer.resize(std::max(wantedCount, kReadByteCount));
        while (endIndex < wantedCount) {
            const std::size_t roomCount = buffer.size() - endIndex;
            char* into = buffer.data() + endIndex;
            const ssize_t got =
                ::pread(descriptor, into, roomCount, static_cast<off_t>(readOffset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = errno;
                return;
            }
            error = 0;
            if (got == 0) {
                seenEndOffset = readOffset;
                return;
            }
            const auto gotCount = static_cast<std::size_t>(got);
            Remember(into, gotCount);
            RememberHead(readOffset, into, gotCount);
            endIndex += gotCount;
            readOffset += gotCount;
        }
    }
};

TextStream::TextStream(int descriptor) : m_state(std::make_unique<State>()) {
    m_state->descriptor = descriptor;
}

TextStream::~TextStream() { ::close(m_state->descriptor); }

std::unique_ptr<TextStream> TextStream::Open(const FilePath& path, int* error) {
    struct stat status;
    const int descriptor = OpenRegularFileForReading(path, status);
    if (descriptor < 0) {
        if (error) *error = errno;
        return nullptr;
    }
    std::unique_ptr<TextStream> stream(new TextStream(descriptor));
    stream->m_state->device = status.st_dev;
    stream->m_state->inode = status.st_ino;
    stream->m_state->statusSize = static_cast<std::uint64_t>(status.st_size);
    stream->m_state->statusModified = status.st_mtim;
    stream->m_state->seenEndOffset = stream->m_state->statusSize;
    return stream;
}

std::size_t TextStream::ReadLine(char* buf, int count) { return Deliver(buf, count, true); }

std::size_t TextStream::ReadEndedLine(char* buf, int count) { return Deliver(buf, count, false); }

std::size_t TextStream::Deliver(char* buf, int count, bool unfinished) {
    if (count < 1) return 0;
    const auto limitCount = static_cast<std::size_t>(count - 1);
    State& state = *m_state;
    state.Fill(limitCount + 1);
    const char* bytes = state.buffer.data() + state.beginIndex;
    textmode::StreamPiece piece =
        textmode::NextPiece(bytes, state.endIndex - state.beginIndex, limitCount);
    // A piece shorter than a full one and without a line feed is all the file holds of its
    // line so far.
    if (!unfinished && piece.deliveredCount < limitCount &&
        (piece.takenCount == 0 || bytes[piece.takenCount - 1] != '\n')) {
        piece = {};
    }
    std::memcpy(buf, bytes, piece.deliveredCount - piece.crLf);
    if (piece.crLf) buf[piece.deliveredCount - 1] = '\n';
    buf[piece.deliveredCount] = '\0';
    state.beginIndex += piece.takenCount;
    return piece.deliveredCount;
}

TailPosition TextStream::PlaceAtTail(const TailScan& scan) {
    PlaceAt(scan.tailOffset);
    return {scan.lineCount, scan.skippedCount, scan.tailLineFeedCount, scan.tailLineByteCount};
}

void TextStream::PlaceAt(FileOffset offset) {
    Rewind();
    State& state = *m_state;
    const std::uint64_t placeOffset = offset.Value();
    state.readOffset = placeOffset;
    // What lies before the place is what a later look compares with the file.
    std::array<char, kRememberedByteCount> before;
    const std::uint64_t beforeCount = std::min<std::uint64_t>(placeOffset, before.size());
    const ssize_t got = ::pread(state.descriptor, before.data(), beforeCount,
                                static_cast<off_t>(placeOffset - beforeCount));
    if (got == static_cast<ssize_t>(beforeCount)) {
        state.Remember(before.data(), beforeCount);
    }
    const std::uint64_t headCount = std::min<std::uint64_t>(placeOffset, kHeadByteCount);
    if (::pread(state.descriptor, state.head.data(), headCount, 0) ==
        static_cast<ssize_t>(headCount)) {
        state.headCount = headCount;
    }
}

FileOffset TextStream::DeliveredOffset() const {
    return FileOffset{m_state->readOffset - (m_state->endIndex - m_state->beginIndex)};
}

bool TextStream::HoldsLastTaken(int descriptor) const {
    return m_state->rememberedCount > 0 && m_state->HoldsRemembered(descriptor).value_or(false);
}

int TextStream::ReadError() const { return m_state->error; }

FileOffset TextStream::SeenEndOffset() const {
    return FileOffset{std::max(m_state->seenEndOffset, m_state->readOffset)};
}

dev_t TextStream::Device() const { return m_state->device; }

ino_t TextStream::Inode() const { return m_state->inode; }

int TextStream::Descriptor() const { return m_state->descriptor; }

void TextStream::Rewind() {
    m_state->beginIndex = 0;
    m_state->endIndex = 0;
    m_state->readOffset = 0;
    m_state->rememberedCount = 0;
    m_state->headCount = 0;
    m_state->seenEndOffset = 0;
}

FileChange TextStream::Check(const FilePath& path) {
    State& state = *m_state;
    struct stat status;
    if (::fstat(state.descriptor, &status) != 0) {
        state.error = errno;
        return FileChange::Unreadable;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // Only a file whose status changed since the last look can have been cut; where it was
    // seen to end stays, to tell what was lost. Its size alone tells no cut: the reads of
    // files of /proc and /sys, and of some FUSE and network files, give more than it says,
    // and those of /proc vary by a few bytes from one read to the next.
    if (size != state.statusSize || !SameTime(status.st_mtim, state.statusModified)) {
        if (!state.StillHoldsWhatWasRead()) {
            return FileChange::Truncated;
        }
        state.statusSize = size;
        state.statusModified = status.st_mtim;
        state.seenEndOffset = size;
    }
    if (::fstatat(path.folder, path.name.c_str(), &status, 0) != 0) return FileChange::Missing;
    if (status.st_dev != m_state->device || status.st_ino != m_state->inode) {
        return FileChange::Replaced;
    }
    return FileChange::Unchanged;
}

bool TextStream::Removed() const {
    struct stat status;
    return ::fstat(m_state->descriptor, &status) == 0 && status.st_nlink == 0;
}

}  // namespace logfile
