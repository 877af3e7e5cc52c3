// Writes a log in random pieces and reads it with the text stream between the pieces, comparing
// every line, and every tail, with a small model of the line rules that reads each byte of the
// log about once;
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

// One line as the rules read it from position: a line ends after its LF or at its limit; CR LF
// is read as LF; a CR that is the last byte so far waits; every other byte is read as it is.
struct ScannedLine {
    std::size_t end;   // where the next line starts
    std::size_t size;  // the bytes the line reads as (CR LF counts one)
    bool lineFeed;     // ended by its LF
    bool final;        // no byte appended later changes it
};

ScannedLine ScanLine(const std::string& data, std::size_t position, std::size_t limitCount) {
    std::size_t size = 0;
    while (size < limitCount && position < data.size()) {
        // Up to the next byte the rules care about, at once.
        const std::size_t window = std::min(limitCount - size, data.size() - position);
        const std::size_t plain = std::strcspn(data.c_str() + position, "\n\r");
        if (plain >= window) {
            return {position + window, size + window, false, size + window == limitCount};
        }
        position += plain;
        size += plain;
        const char byte = data[position];
        if (byte == '\r') {
            if (position + 1 == data.size()) return {position, size, false, false};
            if (data[position + 1] == '\n') return {position + 2, size + 1, true, true};
        }
        ++size;
        ++position;
        if (byte == '\n') return {position, size, true, true};
    }
    return {position, size, false, size == limitCount};
}

// The text of the line scanned from start.
std::string LineText(const std::string& data, std::size_t start, const ScannedLine& line) {
    std::string text = data.substr(start, line.end - start);
    if (line.lineFeed && text.size() > line.size) {
        text.erase(text.size() - 2, 1);
    }
    return text;
}

// A reader that follows the log as it grows: what it has read it never reads again.
class Model {
  public:
    explicit Model(const std::string& data) : m_data(data) {}

    std::string ReadLine(std::size_t limitCount) {
        const ScannedLine line = ScanLine(m_data, m_position, limitCount);
        std::string text = LineText(m_data, m_position, line);
        m_position = line.end;
        return text;
    }

  private:
    const std::string& m_data;
    std::size_t m_position = 0;
};

// The lines a reader that starts at the top of the log reads now, found once: a tail
// comparison after a piece scans only the bytes since the last final line.
class LineIndex {
  public:
    LineIndex(const std::string& data, std::size_t limitCount)
        : m_data(data), m_limitCount(limitCount) {}

    // Takes in what the log gained.
    void Update() {
        m_lines.resize(m_finalCount);
        for (;;) {
            const std::size_t start = Start(m_lines.size());
            const ScannedLine line = ScanLine(m_data, start, m_limitCount);
            if (line.size > 0) {
                Add(line);
            }
            if (!line.final) break;
            m_finalCount = m_lines.size();
        }
    }

    std::size_t LineCount() const { return m_lines.size(); }
    std::size_t Start(std::size_t line) const { return line == 0 ? 0 : m_lines[line - 1].end; }
    std::string Text(std::size_t line) const {
        return LineText(m_data, Start(line), m_lines[line].scanned);
    }
    // Of the first count lines: how many end with an LF, and the bytes read after the last.
    std::uint64_t LineFeedCount(std::size_t count) const {
        return count == 0 ? 0 : m_lines[count - 1].lineFeedCount;
    }
    std::uint64_t ByteCountAfterLineFeed(std::size_t count) const {
        return count == 0 ? 0 : m_lines[count - 1].byteCountAfterLineFeed;
    }

  private:
    struct Line {
        ScannedLine scanned;
        std::size_t end;
        std::uint64_t lineFeedCount;
        std::uint64_t byteCountAfterLineFeed;
    };

    void Add(const ScannedLine& line) {
        const std::uint64_t feeds = LineFeedCount(m_lines.size()) + line.lineFeed;
        const std::uint64_t bytes =
            line.lineFeed ? 0 : ByteCountAfterLineFeed(m_lines.size()) + line.size;
        m_lines.push_back({line, line.end, feeds, bytes});
    }

    const std::string& m_data;
    std::size_t m_limitCount;
    std::vector<Line> m_lines;
    std::size_t m_finalCount = 0;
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

// A tail comparison reads the whole log several times, once in ranges as small as one byte, each
// range a read of its own. So that an input costs about a millisecond, the log grows to at most
// kLogByteLimit bytes (room for a dozen of the longest lines), it is split into at most about
// kRangeLimit ranges, and the comparisons between pieces read at most kComparedByteBudget bytes of
// it in all. Each comparison also sets up buffers of its own, which costs about as much as reading
// a few dozen KiB: at most kComparedTailLimit of them come between pieces. Threads cost more
// still (each page a buffer takes then stops every core the process ran on): the ranges are
// counted on the fuzzer's own thread but in the last comparison of one input in four (as the
// count selector says), which counts them on three.
constexpr std::size_t kLogByteLimit = std::size_t{112} << 10;
constexpr std::size_t kRangeLimit = 64;
constexpr std::size_t kComparedByteBudget = std::size_t{256} << 10;
constexpr std::size_t kComparedTailLimit = 2;

// A fresh stream's tail against the lines a reader from the top reads, all but the last.
void CompareTail(const std::string& path, LineIndex& index, std::size_t dataSize,
                 std::uint32_t tailLines, int count, std::uint64_t rangeByteCount,
                 unsigned threadCount) {
    const auto limitCount = static_cast<std::size_t>(count - 1);
    index.Update();
    const std::uint64_t lineCount = index.LineCount();
    const std::uint64_t skippedCount = lineCount > tailLines ? lineCount - tailLines : 0;
    const auto skipped = static_cast<std::size_t>(skippedCount);
    const std::uint64_t lineFeedCount = index.LineFeedCount(skipped);
    const std::uint64_t lineByteCount = index.ByteCountAfterLineFeed(skipped);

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
        {ByteCount{std::max<std::uint64_t>(rangeByteCount, dataSize / kRangeLimit + 1)},
         threadCount});
    Require(ranged.lineCount == LineCount{lineCount} &&
            ranged.skippedCount == LineCount{skippedCount});
    Require(ranged.tailOffset == onePass.tailOffset);
    Require(ranged.tailLineFeedCount == LineCount{lineFeedCount});
    Require(ranged.tailLineByteCount == ByteCount{lineByteCount});
    for (std::size_t line = skipped; line < index.LineCount(); ++line) {
        Require(ReadLine(*stream, count) == index.Text(line));
    }
    Require(ReadLine(*stream, count).empty());
}

// Short lines make the limit bite often; 128 and up let whole blocks be counted at once.
constexpr int kCounts[] = {2, 3, 4, 5, 9, 17, 128, 129, 200, 300, 9191};
constexpr std::uint32_t kTailLines[] = {0, 1, 2, 3, 5, 10, 100, 0xFFFFFFFFu};
constexpr std::uint64_t kRangeByteCounts[] = {1, 2, 3, 5, 8, 13, 64, 100, 4096};

// Mostly the bytes the rules care about; now and then a NUL or a Ctrl-Z, which they pass as
// they are.
char Symbol(std::uint8_t byte) {
    static constexpr char kSymbols[] = {'a', '\r', '\n', '\r', '\n', 'b', '\0'};
    return byte == 0xFF ? '\x1A' : kSymbols[byte % sizeof kSymbols];
}

// The file the pieces are written to, removed when the fuzzer ends.
class TempFile {
  public:
    TempFile() {
        // Each piece is a write, a read and a check of the path: in memory (/dev/shm) they cost
        // least.
        m_path = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        m_path += "/fuzz_textstream.XXXXXX";
        const int descriptor = ::mkstemp(m_path.data());
        Require(descriptor >= 0);
        ::close(descriptor);
    }
    ~TempFile() { ::unlink(m_path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

}  // namespace

// Input: a count and thread selector, a tail length and range size selector, then pieces. A piece
// starts with a byte h: h >= 0x80 writes up to about one and a half lines' worth of 'a' (h & 0x3F
// units of count / 60 + 1 bytes); otherwise h & 0x3F symbols follow, and h & 0x40 asks for a tail
// comparison after the piece is written.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static const TempFile file;
    const std::string& path = file.Path();
    if (size < 2) return 0;
    const int count = kCounts[input[0] % std::size(kCounts)];
    const unsigned lastThreadCount = input[0] / std::size(kCounts) % 4 == 3 ? 3 : 1;
    const std::uint32_t tailLines = kTailLines[input[1] % std::size(kTailLines)];
    const std::uint64_t rangeByteCount =
        kRangeByteCounts[input[1] / std::size(kTailLines) % std::size(kRangeByteCounts)];

    const int writer = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    Require(writer >= 0);
    const auto stream = logfile::TextStream::Open(path);
    Require(stream != nullptr);
    std::string data;
    Model model(data);
    LineIndex fromTheTop(data, static_cast<std::size_t>(count - 1));
    std::size_t comparedByteCount = 0;
    std::size_t comparedTailCount = 0;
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
        if ((header & 0xC0) == 0x40 && comparedByteCount + data.size() <= kComparedByteBudget &&
            comparedTailCount < kComparedTailLimit) {
            comparedByteCount += data.size();
            ++comparedTailCount;
            CompareTail(path, fromTheTop, data.size(), tailLines, count, rangeByteCount, 1);
        }
    }
    CompareTail(path, fromTheTop, data.size(), tailLines, count, rangeByteCount, lastThreadCount);
    ::close(writer);
    return 0;
}
