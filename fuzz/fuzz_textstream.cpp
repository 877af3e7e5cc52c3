// Writes a log in random pieces and reads it with the text stream between the pieces, comparing
// every line, and every tail, with a small model of the text-mode rules that goes byte by byte;
// every tail is also found in small ranges on several threads, which must give the same.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logfile/tailscan.h"
#include "logfile/textstream.h"

namespace {

// The rules, one byte at a time: a line ends after its LF or at its limit; CR LF is read as
// LF; a CR that is the last byte so far waits; nothing from a Ctrl-Z on is read.
class Model {
  public:
    explicit Model(const std::string& data) : m_data(data) {}

    std::string ReadLine(std::size_t limitCount) {
        std::string line;
        while (line.size() < limitCount && m_position < m_data.size()) {
            const char byte = m_data[m_position];
            if (byte == '\x1A') break;
            if (byte == '\r') {
                if (m_position + 1 == m_data.size()) break;
                if (m_data[m_position + 1] == '\n') {
                    line += '\n';
                    m_position += 2;
                    break;
                }
            }
            line += byte;
            ++m_position;
            if (byte == '\n') break;
        }
        return line;
    }

  private:
    const std::string& m_data;
    std::size_t m_position = 0;
};

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string ReadLine(logfile::TextStream& stream, int count) {
    static std::vector<char> buffer;
    buffer.assign(static_cast<std::size_t>(count) + 1, '\x55');
    const std::size_t storedCount = stream.ReadLine(buffer.data(), count);
    Require(storedCount < static_cast<std::size_t>(count));
    Require(buffer[storedCount] == '\0' && buffer[static_cast<std::size_t>(count)] == '\x55');
    return std::string(buffer.data(), storedCount);
}

// Every line each of them has now must be the same.
void CompareAll(logfile::TextStream& stream, Model& model, int count) {
    for (;;) {
        const std::string line = ReadLine(stream, count);
        Require(line == model.ReadLine(static_cast<std::size_t>(count - 1)));
        if (line.empty()) return;
    }
}

// A tail comparison reads the whole log several times, once in ranges as small as one byte. So
// that no input costs more than a bounded amount of work per byte, the log grows to at most
// kLogByteLimit bytes (room for dozens of the longest lines), it is split into at most about
// kRangeLimit ranges, and the comparisons between pieces read at most kComparedByteBudget bytes of
// it in all.
constexpr std::size_t kLogByteLimit = std::size_t{256} << 10;
constexpr std::size_t kRangeLimit = 4096;
constexpr std::size_t kComparedByteBudget = std::size_t{1} << 20;

// A fresh stream's tail against counting the model's lines and skipping all but the last.
void CompareTail(const std::string& path, const std::string& data, std::uint32_t tailLines,
                 int count, std::uint64_t rangeByteCount) {
    const auto limitCount = static_cast<std::size_t>(count - 1);
    Model counter(data);
    std::uint64_t lineCount = 0;
    while (!counter.ReadLine(limitCount).empty()) ++lineCount;
    const std::uint64_t skippedCount = lineCount > tailLines ? lineCount - tailLines : 0;
    Model model(data);
    std::uint64_t lineFeedCount = 0;
    std::uint64_t lineByteCount = 0;
    for (std::uint64_t skipped = 0; skipped < skippedCount; ++skipped) {
        const std::string line = model.ReadLine(limitCount);
        const bool ended = line.back() == '\n';
        lineFeedCount += ended;
        lineByteCount = ended ? 0 : lineByteCount + line.size();
    }

    using logfile::ByteCount;
    using logfile::LineCount;
    const LineCount tail{tailLines};
    const ByteCount limit{limitCount};
    const auto stream = logfile::TextStream::Open(path);
    Require(stream != nullptr);
    const logfile::TailPosition position =
        stream->PlaceAtTail(logfile::ScanTail(stream->Descriptor(), tail, limit));
    Require(position.lineCount == LineCount{lineCount} &&
            position.skippedCount == LineCount{skippedCount});
    Require(position.lineFeedCount == LineCount{lineFeedCount} &&
            position.lineByteCount == ByteCount{lineByteCount});
    const logfile::TailScan onePass = logfile::ScanTailInOnePass(stream->Descriptor(), tail, limit);
    const logfile::TailScan ranged = logfile::ScanTailInRanges(
        stream->Descriptor(), tail, limit,
        {ByteCount{std::max<std::uint64_t>(rangeByteCount, data.size() / kRangeLimit + 1)}, 3});
    Require(ranged.lineCount == LineCount{lineCount} &&
            ranged.skippedCount == LineCount{skippedCount});
    Require(ranged.tailOffset == onePass.tailOffset);
    Require(ranged.tailLineFeedCount == LineCount{lineFeedCount});
    Require(ranged.tailLineByteCount == ByteCount{lineByteCount});
    CompareAll(*stream, model, count);
}

// Short lines make the limit bite often; 128 and up let whole blocks be counted at once.
constexpr int kCounts[] = {2, 3, 4, 5, 9, 17, 128, 129, 200, 300, 9191};
constexpr std::uint32_t kTailLines[] = {0, 1, 2, 3, 5, 10, 100, 0xFFFFFFFFu};
constexpr std::uint64_t kRangeByteCounts[] = {1, 2, 3, 5, 8, 13, 64, 100, 4096};

// Mostly the bytes the rules care about.
char Symbol(std::uint8_t byte) {
    static constexpr char kSymbols[] = {'a', '\r', '\n', '\r', '\n', 'b', '\0'};
    return byte == 0xFF ? '\x1A' : kSymbols[byte % sizeof kSymbols];
}

// The file the pieces are written to, removed when the fuzzer ends.
class TempFile {
  public:
    TempFile() {
        char name[] = "/tmp/fuzz_textstream.XXXXXX";
        const int descriptor = ::mkstemp(name);
        Require(descriptor >= 0);
        ::close(descriptor);
        m_path = name;
    }
    ~TempFile() { ::unlink(m_path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

}  // namespace

// Input: a count selector, a tail length and range size selector, then pieces. A piece starts with
// a byte h: h >= 0x80 writes up to about one and a half lines' worth of 'a' (h & 0x3F units of
// count / 60 + 1 bytes); otherwise h & 0x3F symbols follow, and h & 0x40 asks for a tail
// comparison after the piece is written.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static const TempFile file;
    const std::string& path = file.Path();
    if (size < 2) return 0;
    const int count = kCounts[input[0] % std::size(kCounts)];
    const std::uint32_t tailLines = kTailLines[input[1] % std::size(kTailLines)];
    const std::uint64_t rangeByteCount =
        kRangeByteCounts[input[1] / std::size(kTailLines) % std::size(kRangeByteCounts)];

    const int writer = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    Require(writer >= 0);
    const auto stream = logfile::TextStream::Open(path);
    Require(stream != nullptr);
    std::string data;
    Model model(data);
    std::size_t comparedByteCount = 0;
    for (std::size_t index = 2; index < size;) {
        const std::uint8_t header = input[index++];
        std::string piece;
        if (header & 0x80) {
            piece.assign(static_cast<std::size_t>(header & 0x3F) * (count / 60 + 1), 'a');
        } else {
            for (std::size_t symbol = 0; symbol < (header & 0x3Fu) && index < size; ++symbol) {
                piece += Symbol(input[index++]);
            }
        }
        piece.resize(std::min(piece.size(), kLogByteLimit - data.size()));
        Require(::write(writer, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size()));
        data += piece;
        CompareAll(*stream, model, count);
        Require(stream->Check(path) == logfile::FileChange::Unchanged);
        if ((header & 0xC0) == 0x40 && comparedByteCount + data.size() <= kComparedByteBudget) {
            comparedByteCount += data.size();
            CompareTail(path, data, tailLines, count, rangeByteCount);
        }
    }
    CompareTail(path, data, tailLines, count, rangeByteCount);
    ::close(writer);
    return 0;
}
