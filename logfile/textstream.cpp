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

namespace logfile {

namespace {

constexpr std::size_t kReadByteCount = std::size_t{64} << 10;
constexpr char kCtrlZ = 0x1A;
// How many of the last bytes taken from the file are kept to tell, once the file has changed,
// whether it still holds them (a log cut and written anew past the read position does not),
// and whether another file is a copy of what was read: enough that unrelated files of lines
// alike, heartbeats for instance, differ somewhere.
constexpr std::size_t kRememberedByteCount = std::size_t{4} << 10;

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
    // Offset of the Ctrl-Z byte met in this reading of the file; nothing from it on is read.
    std::optional<std::uint64_t> dataEndOffset;
    // The file's bytes just before readOffset, as they were taken: remembered[0, rememberedCount).
    std::array<char, kRememberedByteCount> remembered;
    std::size_t rememberedCount = 0;
    // Size and modification time when the file was last looked at.
    std::uint64_t seenSize = 0;
    timespec seenModified{};

    // Keeps the last bytes of those that were remembered followed by count bytes just taken.
    void Remember(const char* bytes, std::size_t count) {
        const std::size_t keptCount =
            std::min(rememberedCount, kRememberedByteCount - std::min(count, kRememberedByteCount));
        std::memmove(remembered.data(), remembered.data() + rememberedCount - keptCount, keptCount);
        const std::size_t newCount = std::min(count, kRememberedByteCount);
        std::memcpy(remembered.data() + keptCount, bytes + count - newCount, newCount);
        rememberedCount = keptCount + newCount;
    }

    // Whether the file open at other holds the remembered bytes just before readOffset;
    // nothing when it cannot be read.
    std::optional<bool> Holds(int other) const {
        std::array<char, kRememberedByteCount> now;
        const ssize_t got = ::pread(other, now.data(), rememberedCount,
                                    static_cast<off_t>(readOffset - rememberedCount));
        if (got < 0) return std::nullopt;
        return got == static_cast<ssize_t>(rememberedCount) &&
               std::memcmp(now.data(), remembered.data(), rememberedCount) == 0;
    }

    // Takes bytes from the file until at least wantedCount are buffered or the file (or its
    // data) ends. Every call asks the file again, so its end is never sticky.
    void Fill(std::size_t wantedCount) {
        if (endIndex - beginIndex >= wantedCount) return;
        std::copy(buffer.begin() + beginIndex, buffer.begin() + endIndex, buffer.begin());
        endIndex -= beginIndex;
        beginIndex = 0;
        if (buffer.size() < wantedCount) buffer.resize(std::max(wantedCount, kReadByteCount));
        while (endIndex < wantedCount) {
            std::size_t roomCount = buffer.size() - endIndex;
            if (dataEndOffset) {
                roomCount = std::min<std::uint64_t>(roomCount, *dataEndOffset - readOffset);
            }
            if (roomCount == 0) return;
            char* into = buffer.data() + endIndex;
            const ssize_t got =
                ::pread(descriptor, into, roomCount, static_cast<off_t>(readOffset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            auto gotCount = static_cast<std::size_t>(got);
            if (const void* ctrlZ = std::memchr(into, kCtrlZ, gotCount)) {
                gotCount = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - into);
                dataEndOffset = readOffset + gotCount;
            }
            Remember(into, gotCount);
            endIndex += gotCount;
            readOffset += gotCount;
        }
    }

    bool AtDataEnd() const { return dataEndOffset && readOffset == *dataEndOffset; }
};

TextStream::TextStream(int descriptor) : m_state(std::make_unique<State>()) {
    m_state->descriptor = descriptor;
}

TextStream::~TextStream() { ::close(m_state->descriptor); }

std::unique_ptr<TextStream> TextStream::Open(const std::string& path) {
    struct stat status;
    const int descriptor = OpenRegularFileForReading(path, status);
    if (descriptor < 0) return nullptr;
    std::unique_ptr<TextStream> stream(new TextStream(descriptor));
    stream->m_state->device = status.st_dev;
    stream->m_state->inode = status.st_ino;
    stream->m_state->seenSize = static_cast<std::uint64_t>(status.st_size);
    stream->m_state->seenModified = status.st_mtim;
    return stream;
}

std::size_t TextStream::ReadLine(char* buf, int count) {
    if (count < 1) return 0;
    const auto limitCount = static_cast<std::size_t>(count - 1);
    State& state = *m_state;
    // One byte beyond the limit shows whether a CR at the limit begins a CR LF.
    state.Fill(limitCount + 1);
    const char* bytes = state.buffer.data() + state.beginIndex;
    const std::size_t availableCount = state.endIndex - state.beginIndex;
    const std::size_t windowCount = std::min(availableCount, limitCount + 1);

    std::size_t storedCount;  // bytes the line delivers
    std::size_t takenCount;   // bytes of the file they come from
    const void* lineFeed = windowCount > 0 ? std::memchr(bytes, '\n', windowCount) : nullptr;
    if (lineFeed) {
        const auto lineFeedIndex =
            static_cast<std::size_t>(static_cast<const char*>(lineFeed) - bytes);
        if (lineFeedIndex > 0 && bytes[lineFeedIndex - 1] == '\r') {
            storedCount = lineFeedIndex;
            takenCount = lineFeedIndex + 1;
            std::memcpy(buf, bytes, storedCount - 1);
            buf[storedCount - 1] = '\n';
        } else {
            storedCount = std::min(lineFeedIndex + 1, limitCount);
            takenCount = storedCount;
            std::memcpy(buf, bytes, storedCount);
        }
    } else {
        storedCount = std::min(availableCount, limitCount);
        // A CR at the end of what the file holds now may be the first half of a CR LF.
        if (storedCount > 0 && storedCount == availableCount && bytes[storedCount - 1] == '\r' &&
            !state.AtDataEnd()) {
            --storedCount;
        }
        takenCount = storedCount;
        std::memcpy(buf, bytes, storedCount);
    }
    state.beginIndex += takenCount;
    buf[storedCount] = '\0';
    return storedCount;
}

TailPosition TextStream::SkipToTail(std::uint32_t tailLines, int count) {
    Rewind();
    if (count < 2) return {0, 0, 0, 0};
    return PlaceAtTail(
        ScanTail(m_state->descriptor, tailLines, static_cast<std::size_t>(count - 1)));
}

TailPosition TextStream::PlaceAtTail(const TailScan& scan) {
    PlaceAt(scan.tailOffset);
    return {scan.lineCount, scan.skippedCount, scan.tailLineFeedCount, scan.tailLineByteCount};
}

void TextStream::PlaceAt(std::uint64_t offset) {
    Rewind();
    State& state = *m_state;
    state.readOffset = offset;
    // What lies before the place is what a later look compares with the file.
    std::array<char, kRememberedByteCount> before;
    const std::uint64_t beforeCount = std::min<std::uint64_t>(offset, before.size());
    const ssize_t got = ::pread(state.descriptor, before.data(), beforeCount,
                                static_cast<off_t>(offset - beforeCount));
    if (got == static_cast<ssize_t>(beforeCount)) {
        state.Remember(before.data(), beforeCount);
    }
}

std::uint64_t TextStream::DeliveredOffset() const {
    return m_state->readOffset - (m_state->endIndex - m_state->beginIndex);
}

bool TextStream::HoldsLastTaken(int descriptor) const {
    return m_state->rememberedCount > 0 && m_state->Holds(descriptor).value_or(false);
}

int TextStream::Descriptor() const { return m_state->descriptor; }

void TextStream::Rewind() {
    m_state->beginIndex = 0;
    m_state->endIndex = 0;
    m_state->readOffset = 0;
    m_state->dataEndOffset.reset();
    m_state->rememberedCount = 0;
}

FileChange TextStream::Check(const std::string& path) {
    State& state = *m_state;
    struct stat status;
    if (::fstat(state.descriptor, &status) == 0) {
        const auto size = static_cast<std::uint64_t>(status.st_size);
        if (size < state.readOffset) {
            return FileChange::Truncated;
        }
        // Only a file that was written since the last look can have been cut and refilled.
        if (size != state.seenSize || !SameTime(status.st_mtim, state.seenModified)) {
            state.seenSize = size;
            state.seenModified = status.st_mtim;
            // A read that fails tells nothing, and is taken as a yes.
            if (!state.Holds(state.descriptor).value_or(true)) {
                return FileChange::Truncated;
            }
        }
    }
    if (::stat(path.c_str(), &status) != 0) return FileChange::Missing;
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
