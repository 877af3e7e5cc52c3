#include "platform/tailscan.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr std::size_t kReadByteCount = std::size_t{1} << 20;
constexpr std::size_t kBlockByteCount = 64;
constexpr unsigned char kCtrlZ = 0x1A;

// Bit i is set when block[i] is a line feed; block holds kBlockByteCount bytes.
std::uint64_t LineFeedMask(const unsigned char* block) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const auto bits =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
        mask |= std::uint64_t{bits} << (16 * part);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (std::size_t index = 0; index < kBlockByteCount; ++index) {
        mask |= std::uint64_t{block[index] == '\n'} << index;
    }
    return mask;
#endif
}

// Like pread, but a read interrupted by a signal is tried again and a failure reads nothing.
std::size_t ReadAt(int descriptor, unsigned char* into, std::size_t byteCount,
                   std::uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(descriptor, into, byteCount, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
    }
}

struct ScanEnd {
    std::uint64_t lineCount;
    std::uint64_t endOffset;  // where the stream stands after the last line
    std::optional<std::uint64_t> dataEndOffset;
    bool stopped;  // onLine asked to stop
};

// Calls onLine(lineIndex, startOffset) for each line from the start of the file, in order,
// until it returns false. A line that ends with its line feed and holds at most lineByteLimit
// raw bytes is one line whatever CRs it holds: only a longer one needs the text-mode rules,
// and in it only a CR right before the line feed changes the length the stream delivers.
template <class OnLine>
ScanEnd ScanLines(int descriptor, std::size_t lineByteLimit, OnLine&& onLine) {
    std::vector<unsigned char> buffer(kReadByteCount + kBlockByteCount);
    std::uint64_t lineCount = 0;
    std::uint64_t lineStartOffset = 0;
    std::uint64_t bufferOffset = 0;
    bool lastByteIsCr = false;
    std::optional<std::uint64_t> dataEndOffset;

    // A stretch of deliveredCount stream bytes becomes one line per lineByteLimit of them.
    auto split = [&](std::uint64_t startOffset, std::uint64_t deliveredCount) {
        for (std::uint64_t at = 0; at < deliveredCount; at += lineByteLimit) {
            if (!onLine(lineCount, startOffset + at)) return false;
            ++lineCount;
        }
        return true;
    };

    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    while (!dataEndOffset) {
        std::size_t byteCount = ReadAt(descriptor, buffer.data(), kReadByteCount, bufferOffset);
        if (byteCount == 0) break;
        if (const void* ctrlZ = std::memchr(buffer.data(), kCtrlZ, byteCount)) {
            byteCount =
                static_cast<std::size_t>(static_cast<const unsigned char*>(ctrlZ) - buffer.data());
            dataEndOffset = bufferOffset + byteCount;
        }
        // Zeros after the data keep the last block's mask free of stale line feeds.
        std::memset(buffer.data() + byteCount, 0, kBlockByteCount);
        for (std::size_t blockIndex = 0; blockIndex < byteCount; blockIndex += kBlockByteCount) {
            for (std::uint64_t mask = LineFeedMask(buffer.data() + blockIndex); mask != 0;
                 mask &= mask - 1) {
                const std::size_t lineFeedIndex = blockIndex + std::countr_zero(mask);
                const std::uint64_t nextStartOffset = bufferOffset + lineFeedIndex + 1;
                const std::uint64_t rawCount = nextStartOffset - lineStartOffset;
                if (rawCount <= lineByteLimit) {
                    if (!onLine(lineCount, lineStartOffset)) return {lineCount, 0, {}, true};
                    ++lineCount;
                } else {
                    const bool crLf =
                        lineFeedIndex > 0 ? buffer[lineFeedIndex - 1] == '\r' : lastByteIsCr;
                    if (!split(lineStartOffset, rawCount - crLf)) return {lineCount, 0, {}, true};
                }
                lineStartOffset = nextStartOffset;
            }
        }
        if (byteCount > 0) lastByteIsCr = buffer[byteCount - 1] == '\r';
        bufferOffset += byteCount;
    }

    // The unfinished last line. Its final CR waits for the next byte unless Ctrl-Z follows it.
    const std::uint64_t rawCount = bufferOffset - lineStartOffset;
    const bool heldCr = rawCount > 0 && lastByteIsCr && !dataEndOffset;
    const std::uint64_t deliveredCount = rawCount - heldCr;
    if (!split(lineStartOffset, deliveredCount)) return {lineCount, 0, {}, true};
    return {lineCount, lineStartOffset + deliveredCount, dataEndOffset, false};
}

// The start offsets of the last lines seen, at most capacity of them.
class StartRing {
  public:
    explicit StartRing(std::uint32_t capacity) : m_capacity(capacity) {}

    void Push(std::uint64_t startOffset) {
        if (m_offsets.size() < m_capacity) {
            m_offsets.push_back(startOffset);
            return;
        }
        m_offsets[m_nextIndex] = startOffset;
        if (++m_nextIndex == m_capacity) m_nextIndex = 0;
    }

    // The oldest start kept; only called once capacity starts were pushed.
    std::uint64_t Oldest() const { return m_offsets[m_nextIndex]; }

  private:
    std::uint32_t m_capacity;
    std::size_t m_nextIndex = 0;
    std::vector<std::uint64_t> m_offsets;
};

}  // namespace

TailScan ScanTail(int descriptor, std::uint32_t tailLines, std::size_t lineByteLimit) {
    const bool ringHoldsTail = tailLines > 0 && tailLines <= kTailRingLimit;
    StartRing ring(ringHoldsTail ? tailLines : 0);
    const ScanEnd end = ringHoldsTail
                            ? ScanLines(descriptor, lineByteLimit,
                                        [&](std::uint64_t, std::uint64_t startOffset) {
                                            ring.Push(startOffset);
                                            return true;
                                        })
                            : ScanLines(descriptor, lineByteLimit,
                                        [](std::uint64_t, std::uint64_t) { return true; });

    TailScan scan{end.lineCount, 0, 0, end.dataEndOffset};
    if (end.lineCount <= tailLines) return scan;
    scan.skippedCount = end.lineCount - tailLines;
    if (tailLines == 0) {
        scan.tailOffset = end.endOffset;
    } else if (ringHoldsTail) {
        scan.tailOffset = ring.Oldest();
    } else {
        const ScanEnd second = ScanLines(descriptor, lineByteLimit,
                                         [&](std::uint64_t lineIndex, std::uint64_t startOffset) {
                                             scan.tailOffset = startOffset;
                                             return lineIndex < scan.skippedCount;
                                         });
        // A file that shrank in between has its tail at its new end.
        if (!second.stopped) scan.tailOffset = second.endOffset;
    }
    return scan;
}

}  // namespace platform
