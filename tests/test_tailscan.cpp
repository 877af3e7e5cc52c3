#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <random>

#include "logfile/tailscan.h"
#include "logfile/textstream.h"
#include "support/scannedtail.h"

using logfile::ByteCount;
using logfile::LineCount;
using logfile::TailPosition;
using logfile::TextStream;

namespace {

constexpr int kCount = 9191;

// A log in a temporary folder.
class Log {
  public:
    explicit Log(const QByteArray& content = {}) : m_path(m_dir.filePath("log.txt")) {
        Write(content, QIODevice::Truncate);
    }

    void Write(const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Append) const {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | mode));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    std::unique_ptr<TextStream> Open() const {
        return TextStream::Open(QFile::encodeName(m_path).toStdString());
    }

    const QString& Path() const { return m_path; }

  private:
    QTemporaryDir m_dir;
    QString m_path;
};

QByteArrayList ReadAll(TextStream& stream, int count) {
    QByteArrayList lines;
    QByteArray buffer(count, '\0');
    while (const std::size_t storedCount = stream.ReadLine(buffer.data(), count)) {
        lines.append(buffer.left(static_cast<qsizetype>(storedCount)));
    }
    return lines;
}

// The plain way to show a tail: count the lines, start again, read past all but the last
// tailLines of them.
TailPosition NaiveTail(TextStream& stream, std::uint32_t tailLines, int count) {
    QByteArray buffer(count, '\0');
    std::uint64_t lineCount = 0;
    while (stream.ReadLine(buffer.data(), count) > 0) ++lineCount;
    stream.Rewind();
    const std::uint64_t skippedCount = lineCount > tailLines ? lineCount - tailLines : 0;
    std::uint64_t lineFeedCount = 0;
    std::uint64_t lineByteCount = 0;
    for (std::uint64_t skipped = 0; skipped < skippedCount; ++skipped) {
        const std::size_t storedCount = stream.ReadLine(buffer.data(), count);
        const bool ended =
            storedCount > 0 && buffer[static_cast<qsizetype>(storedCount) - 1] == '\n';
        lineFeedCount += ended;
        lineByteCount = ended ? 0 : lineByteCount + storedCount;
    }
    return {LineCount{lineCount}, LineCount{skippedCount}, LineCount{lineFeedCount},
            ByteCount{lineByteCount}};
}

// Deterministic file contents built from a few kinds of pieces.
class Maker {
  public:
    explicit Maker(unsigned seed) : m_random(seed) {}

    unsigned Below(unsigned bound) { return static_cast<unsigned>(m_random() % bound); }

    // A line of about byteCount bytes: letters with now and then a lone CR or a NUL, ended
    // by LF, CR LF, CR CR LF, or (rarely) by nothing.
    QByteArray Line(unsigned byteCount) {
        QByteArray line;
        for (unsigned index = 0; index < byteCount; ++index) {
            const unsigned pick = Below(64);
            line += pick == 0 ? '\r' : pick == 1 ? '\0' : static_cast<char>('a' + pick % 26);
        }
        static const char* const kEndings[] = {"\n", "\r\n", "\n", "\r\n", "\r\r\n", ""};
        return line + kEndings[Below(6)];
    }

    QByteArray ShortLines(unsigned lineCount) {
        QByteArray bytes;
        for (unsigned index = 0; index < lineCount; ++index) bytes += Line(Below(120));
        return bytes;
    }

    // Lines around whole multiples of 9190 bytes, where the splits and CR LF meet.
    QByteArray LongLines(unsigned lineCount) {
        QByteArray bytes;
        for (unsigned index = 0; index < lineCount; ++index) {
            const unsigned byteCount = 9190 * (1 + Below(3)) + Below(5) - 2;
            bytes +=
                QByteArray(static_cast<qsizetype>(byteCount), 'L') + (Below(2) ? "\r\n" : "\n");
        }
        return bytes;
    }

    // Short, middling (hundreds to thousands of bytes) and long lines mixed.
    QByteArray Mixed(unsigned pieceCount) {
        QByteArray bytes;
        for (unsigned index = 0; index < pieceCount; ++index) {
            const unsigned pick = Below(20);
            bytes += pick == 0 ? LongLines(1) : pick < 4 ? Line(100 + Below(4000)) : ShortLines(20);
        }
        return bytes;
    }

    // At every multiple of 16 KiB one of five cases straddles the boundary: a short line's
    // CR LF, a CR LF right after a full line, a CR LF that ends a full line, a lone CR, and a
    // line feed that ends a full line. Each comes at some multiple of 64 KiB, a common read
    // size; the CR LF that ends a full line at the first.
    QByteArray AcrossBoundaries(int boundaryCount) {
        QByteArray bytes;
        for (int boundary = 1; boundary <= boundaryCount; ++boundary) {
            const qsizetype at = qsizetype{16384} * boundary;  // the byte after the boundary
            const QByteArray tails[] = {"ab\r\n", QByteArray(9190, 'z') + "\r\n",
                                        QByteArray(9189, 'z') + "\r\n", "ab\rcd\n",
                                        QByteArray(9190, 'z') + "\n"};
            const QByteArray& tail = tails[(boundary + 3) % 5];
            // Where the CR (or the last byte before the LF) lands on the boundary's last byte.
            const qsizetype crIndex =
                tail.indexOf('\r') >= 0 ? tail.indexOf('\r') : tail.size() - 2;
            FillTo(bytes, at - 1 - crIndex);
            bytes += tail;
        }
        return bytes;
    }

    // Letters with a line feed every meanLineBytes bytes or so, and at the boundary of every
    // range one of the cases in which a range's count hangs on what came before it: a CR LF
    // split, a line feed as the first or last byte, a lone CR, a CR CR LF, NULs. The line
    // lengths put the cuts of long lines on the boundaries now and then too.
    QByteArray OnRangeBoundaries(qsizetype rangeByteCount, qsizetype byteCount,
                                 unsigned meanLineBytes) {
        QByteArray bytes(byteCount, 'a');
        for (qsizetype index = 0; index < byteCount; ++index) {
            bytes[index] = Below(meanLineBytes) == 0 ? '\n' : static_cast<char>('a' + Below(26));
        }
        static const char* const kCases[] = {"\r\n", "x\n", "\nx", "\rx", "\0\0", "\r\r\n"};
        int caseIndex = 0;
        for (qsizetype boundary = rangeByteCount; boundary < byteCount;
             boundary += rangeByteCount) {
            const QByteArray pattern = kCases[caseIndex++ % std::size(kCases)];
            // The pattern's last byte, or its last two, start the next range.
            const qsizetype at = boundary - (pattern.size() == 3 ? 1 + Below(2) : 1);
            for (qsizetype index = 0; index < pattern.size(); ++index) {
                if (at + index >= 0 && at + index < byteCount) bytes[at + index] = pattern[index];
            }
        }
        return bytes;
    }

  private:
    // Short lines up to exactly byteCount bytes.
    void FillTo(QByteArray& bytes, qsizetype byteCount) {
        while (byteCount - bytes.size() > 80) bytes += QByteArray(40 + Below(30), 'f') + "\n";
        if (bytes.size() < byteCount) bytes += QByteArray(byteCount - bytes.size() - 1, 'g') + "\n";
    }

    std::mt19937 m_random;
};

// What a plain forward reading of content shows as the last tailLines lines: a line runs up to
// its line feed (a CR just before it is not its text) or to the end, and each is shown with its
// number; and where the first of them starts.
struct ForwardTail {
    std::uint64_t lineCount = 0;
    std::uint64_t skippedCount = 0;
    std::uint64_t tailOffset = 0;
    QByteArrayList shown;  // "<number> <text>"
};

ForwardTail ReadForward(const QByteArray& content, std::uint64_t tailLines) {
    QList<qsizetype> starts;
    QByteArrayList texts;
    for (qsizetype start = 0; start < content.size();) {
        const qsizetype lineFeed = content.indexOf('\n', start);
        QByteArray text = content.mid(start, lineFeed < 0 ? -1 : lineFeed - start);
        if (lineFeed >= 0 && text.endsWith('\r')) text.chop(1);
        starts.append(start);
        texts.append(text);
        start = lineFeed < 0 ? content.size() : lineFeed + 1;
    }
    ForwardTail tail;
    tail.lineCount = static_cast<std::uint64_t>(texts.size());
    tail.skippedCount = tail.lineCount > tailLines ? tail.lineCount - tailLines : 0;
    const auto skipped = static_cast<qsizetype>(tail.skippedCount);
    tail.tailOffset =
        static_cast<std::uint64_t>(skipped < texts.size() ? starts[skipped] : content.size());
    for (qsizetype index = skipped; index < texts.size(); ++index) {
        tail.shown.append(QByteArray::number(index + 1) + ' ' + texts[index]);
    }
    return tail;
}

// The lines stream delivers from where it stands, joined into whole lines (their line feeds
// dropped) and numbered from firstNumber.
QByteArrayList ShownFrom(TextStream& stream, std::uint64_t firstNumber) {
    QByteArrayList shown;
    bool lineEnded = true;
    for (const QByteArray& piece : ReadAll(stream, kCount)) {
        if (lineEnded) shown.append(QByteArray::number(firstNumber++) + ' ');
        shown.last() += piece;
        lineEnded = piece.endsWith('\n');
        if (lineEnded) shown.last().chop(1);
    }
    return shown;
}

// "<prefix> 1\n" up to "<prefix> count\n".
QByteArray NumberedLines(const char* prefix, int count) {
    QByteArray bytes;
    for (int number = 1; number <= count; ++number) {
        bytes += prefix + (' ' + QByteArray::number(number)) + '\n';
    }
    return bytes;
}

}  // namespace

class TestTailScan : public QObject {
    Q_OBJECT

  private slots:
    void selectsTheTail_data();
    void selectsTheTail();
    void matchesTheNaiveMethod_data();
    void matchesTheNaiveMethod();
    void everyTailLength_data();
    void everyTailLength();
    void shortestSplitLineAnywhere_data();
    void shortestSplitLineAnywhere();
    void tailBeyondOnePass_data();
    void tailBeyondOnePass();
    void ctrlZIsCountedPast_data();
    void ctrlZIsCountedPast();
    void rangesMatchOnePass_data();
    void rangesMatchOnePass();
    void longLinesKeepTheTail_data();
    void longLinesKeepTheTail();
};

void TestTailScan::selectsTheTail_data() {
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<quint32>("tailLines");
    QTest::addColumn<int>("firstNumber");  // of the first line left to read; 0 for none

    QTest::newRow("C = N") << 5 << 5u << 1;
    QTest::newRow("C = N + 1") << 6 << 5u << 2;
    QTest::newRow("C = N - 1") << 4 << 5u << 1;
    QTest::newRow("empty file") << 0 << 100u << 0;
    QTest::newRow("N = 0") << 5 << 0u << 0;
    QTest::newRow("N = 1") << 5 << 1u << 5;
    QTest::newRow("N = 0x80000000") << 5 << 0x80000000u << 1;
    QTest::newRow("N = 0xFFFFFFFF") << 5 << 0xFFFFFFFFu << 1;
    QTest::newRow("default 100 of 250") << 250 << 100u << 151;
}

void TestTailScan::selectsTheTail() {
    QFETCH(int, lineCount);
    QFETCH(quint32, tailLines);
    QFETCH(int, firstNumber);
    QByteArray content;
    for (int number = 1; number <= lineCount; ++number)
        content += "line " + QByteArray::number(number) + "\n";
    const Log log(content);
    const auto stream = log.Open();
    QVERIFY(stream);
    const TailPosition tail = PlaceAtScannedTail(*stream, tailLines, kCount);
    QCOMPARE(tail.lineCount, LineCount{static_cast<std::uint64_t>(lineCount)});
    QCOMPARE(tail.skippedCount,
             LineCount{static_cast<std::uint64_t>(firstNumber ? firstNumber - 1 : lineCount)});
    const QByteArrayList remaining = ReadAll(*stream, kCount);
    QCOMPARE(remaining.size(), firstNumber ? lineCount - firstNumber + 1 : 0);
    if (firstNumber) QCOMPARE(remaining.first(), "line " + QByteArray::number(firstNumber) + "\n");
    // The stream goes on with what is written next.
    log.Write("next\n");
    QCOMPARE(ReadAll(*stream, kCount), QByteArrayList{"next\n"});
}

void TestTailScan::matchesTheNaiveMethod_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");

    Maker maker(20240501);
    const QByteArray shortLines = maker.ShortLines(2000);
    const QByteArray longLines = maker.LongLines(40);
    const QByteArray mixed = maker.Mixed(300);
    const QByteArray boundaries = maker.AcrossBoundaries(70);
    const QByteArray lineFeeds(200000, '\n');
    struct Kind {
        const char* name;
        QByteArray content;
        bool large;  // too large for a count that makes a line of every byte or two
    };
    const Kind kinds[] = {
        {"empty", "", false},
        {"one partial line", "abc", false},
        {"only a CR", "\r", false},
        {"ends in CR", "a\r\nb\r", false},
        {"ends in CR LF", "a\r\nb\r\n", false},
        {"CR, then Ctrl-Z",
         "a\nb\r\x1A"
         "c\n",
         false},
        {"Ctrl-Z first",
         "\x1A"
         "a\nb\n",
         false},
        {"short lines", shortLines, false},
        {"short lines, Ctrl-Z inside", shortLines.left(30000) + '\x1A' + shortLines, false},
        {"long lines", longLines, true},
        {"long unfinished last line", "a\r\n" + QByteArray(30000, 'u') + "\r", true},
        {"mixed", mixed, true},
        {"mixed, Ctrl-Z late", mixed + '\x1A' + shortLines, true},
        {"across chunk boundaries", boundaries, true},
        {"line feeds only", lineFeeds, true},
    };
    for (const int count : {kCount, 128, 129, 200, 2, 3, 17}) {
        for (const Kind& kind : kinds) {
            if (kind.large && count < 100) continue;
            QTest::addRow("%s, count %d", kind.name, count) << kind.content << count;
        }
    }
}

void TestTailScan::matchesTheNaiveMethod() {
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    const Log log(content);
    const auto naive = log.Open();
    const auto scanned = log.Open();
    QVERIFY(naive && scanned);
    const std::uint64_t lineCount = NaiveTail(*naive, 0, count).lineCount.Value();

    QList<std::uint32_t> tailLineCounts = {0,   1,     2,           3,           7,
                                           100, 10000, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (const std::uint64_t near : {lineCount - 1, lineCount, lineCount + 1, lineCount / 2}) {
        if (near <= 0xFFFFFFFFu) tailLineCounts.append(static_cast<std::uint32_t>(near));
    }
    for (const std::uint32_t tailLines : tailLineCounts) {
        naive->Rewind();
        const TailPosition expected = NaiveTail(*naive, tailLines, count);
        const TailPosition tail = PlaceAtScannedTail(*scanned, tailLines, count);
        QCOMPARE(tail.lineCount, expected.lineCount);
        QCOMPARE(tail.skippedCount, expected.skippedCount);
        QCOMPARE(tail.lineFeedCount, expected.lineFeedCount);
        QCOMPARE(tail.lineByteCount, expected.lineByteCount);
        QCOMPARE(ReadAll(*scanned, count), ReadAll(*naive, count));
    }
    // Both streams wait in the same state (a held CR) for what comes next.
    log.Write("\nnext\r\n");
    QCOMPARE(ReadAll(*scanned, count), ReadAll(*naive, count));
}

void TestTailScan::everyTailLength_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    Maker maker(7);
    // A few hundred kilobytes, so that the tail starts in every part of the file.
    const QByteArray shortLines = maker.ShortLines(4000);
    const QByteArray mixed = maker.Mixed(40) + "unfinished";
    for (const int count : {kCount, 128, 17}) {
        QTest::addRow("short lines, count %d", count) << shortLines << count;
        QTest::addRow("mixed, count %d", count) << mixed << count;
    }
}

// Each tail length from 0 to one more than the file's lines starts where the lines read one by
// one say it must.
void TestTailScan::everyTailLength() {
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    const Log log(content);
    const auto stream = log.Open();
    QVERIFY(stream);
    const QByteArrayList lines = ReadAll(*stream, count);
    const auto lineCount = static_cast<std::uint64_t>(lines.size());
    QByteArray buffer(count, '\0');
    for (std::uint32_t tailLines = 0; tailLines <= lineCount + 1; ++tailLines) {
        const TailPosition tail = PlaceAtScannedTail(*stream, tailLines, count);
        const std::uint64_t skippedCount = lineCount > tailLines ? lineCount - tailLines : 0;
        QCOMPARE(tail.lineCount, LineCount{lineCount});
        QCOMPARE(tail.skippedCount, LineCount{skippedCount});
        const std::size_t storedCount = stream->ReadLine(buffer.data(), count);
        const QByteArray first = buffer.left(static_cast<qsizetype>(storedCount));
        QCOMPARE(first, skippedCount < lineCount ? lines[static_cast<qsizetype>(skippedCount)]
                                                 : QByteArray());
    }
}

void TestTailScan::shortestSplitLineAnywhere_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("lineCount");  // the lines it delivers
    QTest::newRow("9190 bytes and LF") << QByteArray(9190, 'x') + "\n" << 2;
    QTest::newRow("9190 bytes and CR LF") << QByteArray(9190, 'x') + "\r\n" << 2;
    QTest::newRow("9189 bytes and CR LF") << QByteArray(9189, 'x') + "\r\n" << 1;
}

// The shortest line that splits, after every number of empty lines up to a few thousand, so
// that it lies at every position that a reader working in blocks could see it in.
void TestTailScan::shortestSplitLineAnywhere() {
    QFETCH(QByteArray, line);
    QFETCH(int, lineCount);
    const Log log;
    QFile file(log.Path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    const auto stream = log.Open();
    QVERIFY(stream);
    // Each round writes one empty line more in front; the file only grows.
    for (int before = 0; before < 5000; ++before) {
        const QByteArray content = QByteArray(before, '\n') + line + "\n";
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(content), content.size());
        QVERIFY(file.flush());
        const TailPosition tail = PlaceAtScannedTail(*stream, 1, kCount);
        if (tail.lineCount != LineCount{static_cast<std::uint64_t>(before + lineCount + 1)}) {
            QFAIL(qPrintable(
                QString("%1 lines after %2 empty ones").arg(tail.lineCount.Value()).arg(before)));
        }
    }
}

void TestTailScan::tailBeyondOnePass_data() {
    QTest::addColumn<quint32>("tailLines");
    QTest::addColumn<std::uint64_t>("skippedCount");
    // Lines of one byte, so that the tail starts around every power of two that a reader
    // working in chunks may use.
    const std::uint64_t lineCount = logfile::kOnePassTailLimit.Value() + 200000;
    for (const std::uint64_t skippedCount :
         {1ull, 4095ull, 4096ull, 4097ull, 65535ull, 65536ull, 65537ull, 131072ull, 199999ull}) {
        QTest::addRow("second pass, %llu skipped", static_cast<unsigned long long>(skippedCount))
            << static_cast<quint32>(lineCount - skippedCount) << skippedCount;
    }
    QTest::newRow("one pass") << static_cast<quint32>(logfile::kOnePassTailLimit.Value())
                              << std::uint64_t{200000};
    QTest::newRow("more asked than there are")
        << static_cast<quint32>(lineCount + 1) << std::uint64_t{0};
}

void TestTailScan::tailBeyondOnePass() {
    QFETCH(quint32, tailLines);
    QFETCH(std::uint64_t, skippedCount);
    const std::uint64_t lineCount = logfile::kOnePassTailLimit.Value() + 200000;
    const Log log(QByteArray(static_cast<qsizetype>(lineCount), '\n'));
    const auto stream = log.Open();
    QVERIFY(stream);
    const TailPosition tail = PlaceAtScannedTail(*stream, tailLines, kCount);
    QCOMPARE(tail.lineCount, LineCount{lineCount});
    QCOMPARE(tail.skippedCount, LineCount{skippedCount});
    QCOMPARE(static_cast<std::uint64_t>(ReadAll(*stream, kCount).size()), lineCount - skippedCount);
}

void TestTailScan::ctrlZIsCountedPast_data() {
    QTest::addColumn<qsizetype>("rangeByteCount");  // 0: one pass
    QTest::newRow("one pass") << qsizetype{0};
    for (const qsizetype rangeByteCount : {1, 7, 64, 4096}) {
        QTest::addRow("ranges of %lld", static_cast<long long>(rangeByteCount)) << rangeByteCount;
    }
}

// Lines with a Ctrl-Z at their start, inside and before their line feed, and the last line
// wholly of them: every line is counted, and the tail reads on to the end.
void TestTailScan::ctrlZIsCountedPast() {
    QFETCH(qsizetype, rangeByteCount);
    QByteArrayList lines;
    for (int number = 1; number <= 300; ++number) {
        const QByteArray text = "line " + QByteArray::number(number);
        lines.append(number == 50    ? "\x1A" + text
                     : number == 100 ? text.left(2) + '\x1A' + text.mid(2)
                     : number == 150 ? text + '\x1A'
                     : number == 300 ? QByteArray(3, '\x1A')
                                     : text);
    }
    const Log log(lines.join('\n') + '\n');
    const auto stream = log.Open();
    QVERIFY(stream);
    const logfile::ByteCount lineByteLimit{kCount - 1};
    for (const std::uint32_t tailLines : {251u, 201u, 151u, 1u}) {
        const logfile::TailScan scan =
            rangeByteCount == 0
                ? logfile::ScanTailInOnePass(stream->Descriptor(), LineCount{tailLines},
                                             lineByteLimit)
                : logfile::ScanTailInRanges(
                      stream->Descriptor(), LineCount{tailLines}, lineByteLimit,
                      {logfile::ByteCount{static_cast<std::uint64_t>(rangeByteCount)}, 4});
        const TailPosition tail = stream->PlaceAtTail(scan);
        QCOMPARE(tail.lineCount, LineCount{300});
        QCOMPARE(tail.skippedCount, LineCount{300 - tailLines});
        QCOMPARE(tail.lineFeedCount, LineCount{300 - tailLines});
        QByteArrayList expected;
        for (const QByteArray& line : lines.mid(300 - tailLines)) expected.append(line + '\n');
        QCOMPARE(ReadAll(*stream, kCount), expected);
    }
    log.Write(
        "\x1A"
        "next\n");
    QCOMPARE(ReadAll(*stream, kCount), QByteArrayList{"\x1A"
                                                      "next\n"});
}

void TestTailScan::rangesMatchOnePass_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qsizetype>("rangeByteCount");
    QTest::addColumn<int>("count");

    Maker maker(1103);
    for (const qsizetype rangeByteCount : {1, 2, 3, 7, 64, 1000, 9190, 9191, 70000}) {
        const qsizetype byteCount = std::min<qsizetype>(rangeByteCount * 200, 1 << 20);
        const QByteArray shortLines = maker.OnRangeBoundaries(rangeByteCount, byteCount, 20);
        const QByteArray longLines = maker.OnRangeBoundaries(rangeByteCount, byteCount, 30000);
        const qsizetype middle = byteCount / rangeByteCount / 2 * rangeByteCount;
        struct Kind {
            const char* name;
            QByteArray content;
        };
        const Kind kinds[] = {
            {"short lines", shortLines},
            {"long lines", longLines},
            {"Ctrl-Z starts a range", shortLines.left(middle) + '\x1A' + shortLines.mid(middle)},
            {"Ctrl-Z ends a range",
             longLines.left(middle - 1) + '\x1A' + longLines.mid(middle - 1)},
            {"CR held at a range's end", shortLines.left(middle - 1) + '\r'},
            {"CR, then Ctrl-Z, across ranges", longLines.left(middle - 1) + "\r\x1A\n"},
            {"ends on a boundary", shortLines.left(middle)},
            {"only line feeds", QByteArray(std::min<qsizetype>(byteCount, 20000), '\n')},
            {"no line feed", QByteArray(byteCount, 'n')},
            {"empty", ""},
        };
        for (const int count : {kCount, 17, 2}) {
            for (const Kind& kind : kinds) {
                if (count == 2 && kind.content.size() > 30000) continue;
                QTest::addRow("%s, ranges of %lld, count %d", kind.name,
                              static_cast<long long>(rangeByteCount), count)
                    << kind.content << rangeByteCount << count;
            }
        }
    }
}

// Counted in ranges on several threads, every file gives what one pass gives, for tails
// that start anywhere.
void TestTailScan::rangesMatchOnePass() {
    QFETCH(QByteArray, content);
    QFETCH(qsizetype, rangeByteCount);
    QFETCH(int, count);
    const Log log(content);
    const auto stream = log.Open();
    QVERIFY(stream);
    const logfile::ByteCount lineByteLimit{static_cast<std::uint64_t>(count - 1)};
    const std::uint64_t lineCount =
        logfile::ScanTailInOnePass(stream->Descriptor(), LineCount{0}, lineByteLimit)
            .lineCount.Value();
    QList<std::uint32_t> tailLineCounts = {0, 1, 2, 3, 100, 0xFFFFFFFFu};
    for (const std::uint64_t near : {lineCount - 1, lineCount, lineCount / 2, lineCount / 7}) {
        if (near <= 0xFFFFFFFFu) tailLineCounts.append(static_cast<std::uint32_t>(near));
    }
    const logfile::RangePlan plan{logfile::ByteCount{static_cast<std::uint64_t>(rangeByteCount)},
                                  4};
    for (const std::uint32_t tailLines : tailLineCounts) {
        const logfile::TailScan expected =
            logfile::ScanTailInOnePass(stream->Descriptor(), LineCount{tailLines}, lineByteLimit);
        const logfile::TailScan scan = logfile::ScanTailInRanges(
            stream->Descriptor(), LineCount{tailLines}, lineByteLimit, plan);
        QCOMPARE(scan.lineCount, expected.lineCount);
        QCOMPARE(scan.skippedCount, expected.skippedCount);
        QCOMPARE(scan.tailOffset, expected.tailOffset);
        QCOMPARE(scan.tailLineFeedCount, expected.tailLineFeedCount);
        QCOMPARE(scan.tailLineByteCount, expected.tailLineByteCount);
    }
}

void TestTailScan::longLinesKeepTheTail_data() {
    QTest::addColumn<QByteArray>("content");

    const QByteArray mib(1 << 20, 'M');
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("huge line first")
        << QByteArray(2 << 20, 'F') + "\n" + NumberedLines("after", 10);
    QTest::newRow("huge line in the middle") << NumberedLines("before", 50) +
                                                    QByteArray(2 << 20, 'H') + "\n" +
                                                    NumberedLines("after", 10);
    QTest::newRow("1 MiB line between two") << "one\n" + mib + "\nthree\n";
    QTest::newRow("700 KiB line between two") << "one\n" + QByteArray(700 << 10, 'S') + "\nthree\n";
    QTest::newRow("huge line last") << NumberedLines("before", 20) + mib + mib + "\n";
    QTest::newRow("huge unfinished last line") << NumberedLines("before", 20) + mib + mib;
    QTest::newRow("huge lines ended by CR LF, lone CRs inside")
        << NumberedLines("before", 3) + mib + "\r" + mib + "\r\n" + NumberedLines("between", 2) +
               mib + "\r\n";
    QTest::newRow("several huge lines")
        << NumberedLines("a", 5) + mib + "\n" + NumberedLines("b", 3) + mib + mib + mib + "\n" +
               mib + "\nx\n" + mib + mib + "\n" + NumberedLines("c", 2);
    QTest::newRow("only huge lines") << mib + "\n" + mib + mib + "\n" + mib + "\n";
    QTest::newRow("empty lines around a huge line") << "\n\n" + mib + "\n\n\n";
    // Lines whose ends fall on the sizes the reading works in, and on either side of them.
    const struct {
        const char* name;
        qsizetype byteCount;
    } sizes[] = {
        {"a read of the follower", 9190},
        {"a group of the scan's census (255 blocks of 64 bytes)", 255 * 64},
        {"the view's cut and the scan's chunk", 64 << 10},
        {"a range of the scan on all cores", 8 << 20},
    };
    for (const auto& size : sizes) {
        for (const qsizetype byteCount : {size.byteCount - 1, size.byteCount, size.byteCount + 1}) {
            const QByteArray line(byteCount, 'L');
            QTest::addRow("%lld bytes first, %s", static_cast<long long>(byteCount), size.name)
                << line + "\n" + NumberedLines("after", 3);
            QTest::addRow("%lld bytes after a short line, %s", static_cast<long long>(byteCount),
                          size.name)
                << "short\n" + line + "\n" + NumberedLines("after", 3);
        }
    }
}

// However long its lines, the tail is the last lines of the file, each counted once, with
// their numbers: counted in one pass and in ranges (of a chunk, and of the size a large file is
// counted in on all cores), and read from where the scan placed the stream.
void TestTailScan::longLinesKeepTheTail() {
    QFETCH(QByteArray, content);
    const Log log(content);
    const auto stream = log.Open();
    QVERIFY(stream);
    const std::uint64_t lineCount = ReadForward(content, 0).lineCount;
    for (const std::uint64_t tailLines :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{11},
          std::uint64_t{100}, lineCount - 1, lineCount, lineCount + 1}) {
        const auto sayTail = qScopeGuard([tailLines] {
            if (QTest::currentTestFailed()) {
                qInfo("with a tail of %llu lines", static_cast<unsigned long long>(tailLines));
            }
        });
        const ForwardTail expected = ReadForward(content, tailLines);
        const LineCount tail{tailLines};
        const int descriptor = stream->Descriptor();
        for (const logfile::TailScan& scan :
             {logfile::ScanTail(descriptor, tail, logfile::kWholeLines),
              logfile::ScanTailInRanges(descriptor, tail, logfile::kWholeLines,
                                        {ByteCount{64 << 10}, 4}),
              logfile::ScanTailInRanges(descriptor, tail, logfile::kWholeLines,
                                        {ByteCount{8 << 20}, 4})}) {
            QCOMPARE(scan.lineCount, LineCount{expected.lineCount});
            QCOMPARE(scan.skippedCount, LineCount{expected.skippedCount});
            QCOMPARE(scan.tailOffset, logfile::FileOffset{expected.tailOffset});
        }
        const TailPosition position =
            stream->PlaceAtTail(logfile::ScanTail(descriptor, tail, logfile::kWholeLines));
        QCOMPARE(ShownFrom(*stream, logfile::LineAfter(position.lineFeedCount).Value()),
                 expected.shown);
    }
}

QTEST_APPLESS_MAIN(TestTailScan)
#include "test_tailscan.moc"
