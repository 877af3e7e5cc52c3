/*
 * Drives TextStream against real files made in temporary folders, checking the bytes it delivers
 * and what it reports when the file under it changes. The line tables pass through
 * CompareReadsAfterWrites, which alternates an append with ReadAll, so each row describes a file
 * growing under an open stream. The change tests read or place the stream first, alter the file by
 * system calls and then ask Check, because what it reports depends on how far the stream had got.
 * QTest runs a slot once for each row that the slot of the same name ending in _data adds.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "logfile/textstream.h"
#include "support/scannedtail.h"

using logfile::FileChange;
using logfile::TextStream;

// What the reads after each write deliver, line by line.
using Reads = QList<QByteArrayList>;
// QFETCH and addColumn carry column values in a QVariant, which needs these types declared to the
// meta-type system.
Q_DECLARE_METATYPE(Reads)
Q_DECLARE_METATYPE(logfile::FileChange)

namespace {

// One byte of the count goes to the terminating NUL, so a read stores at most 9190 bytes. The
// lengths in the long-line rows are worked out from that and must change with it.
constexpr int kCount = 9191;

// Creates the file when it is missing, so appending nothing makes an empty file. The file closes
// on return, which flushes the bytes before the stream next looks. A failed check here ends only
// this helper; the calling test goes on, marked as failed.
void Append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

using ReadOne = std::size_t (TextStream::*)(char*, int);

// Every line the stream has now, each checked for its terminating NUL and for staying inside
// the count bytes it was given; read reads one.
QByteArrayList ReadAll(TextStream& stream, int count, ReadOne read = &TextStream::ReadLine) {
    QByteArrayList lines;
    // The extra byte at index count is a sentinel: the stream is told of count bytes only, so a
    // changed sentinel shows a write past them.
    QByteArray buffer(count + 1, '\x55');
    for (;;) {
        const std::size_t storedCount = (stream.*read)(buffer.data(), count);
        if (storedCount == 0) break;
        // Checked before the byte after the line is looked at, so that the index below stays
        // inside the buffer. With a count of 4, 3 is the largest length that passes.
        if (storedCount > static_cast<std::size_t>(count - 1)) {
            qWarning("line of %zu bytes", storedCount);
            return {};
        }
        if (buffer[static_cast<qsizetype>(storedCount)] != '\0' || buffer[count] != '\x55') {
            qWarning("line not ended by a NUL, or written past its count");
            return {};
        }
        // Cut by the returned length and not at the first NUL, so a NUL inside a line is kept.
        lines.append(buffer.left(static_cast<qsizetype>(storedCount)));
    }
    return lines;
}

QByteArray Xs(int byteCount) { return QByteArray(byteCount, 'x'); }

// Opens stream on a new empty file in dir, then appends each of writes to it and compares
// what read delivers after each with reads.
void CompareReadsAfterWrites(const QTemporaryDir& dir, std::unique_ptr<TextStream>& stream,
                             int count, ReadOne read, const QByteArrayList& writes,
                             const Reads& reads) {
    const QString path = dir.filePath("log.txt");
    // The file must exist before Open, and the stream must start on it while it is empty, so that
    // even the first write arrives under an open stream.
    Append(path, {});
    // The stream belongs to the caller, who can go on reading from it where this comparison
    // stopped.
    stream = TextStream::Open(QFile::encodeName(path).toStdString());
    QVERIFY(stream);
    // Writes and reads are paired by index: a row needs one list of lines for each write, an empty
    // one where nothing is to come.
    for (qsizetype step = 0; step < writes.size(); ++step) {
        Append(path, writes[step]);
        // On a mismatch this returns from the helper only, so a caller with more to do has to ask
        // whether the test has failed.
        QCOMPARE(ReadAll(*stream, count, read), reads[step]);
    }
}

}  // namespace

class TestTextStream : public QObject {
    Q_OBJECT

  private slots:
    void deliversLines_data();
    void deliversLines();
    void countBelowTwoReadsNothing();
    void endedLines_data();
    void endedLines();
    void readsPastItsStatusSize();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();
    void reportsChanges_data();
    void reportsChanges();
    void cutAndRefilledAfterTheTail();
    void removed();
    void rewindAfterTruncationReadsTheNewContent();
    void leavesTheLogUntouched();
};

// A row gives the count passed to ReadLine, the pieces written, and the lines expected after each
// piece.
void TestTextStream::deliversLines_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<Reads>("reads");

    QTest::newRow("empty file") << kCount << QByteArrayList{""} << Reads{{}};
    QTest::newRow("CR LF becomes LF")
        << kCount << QByteArrayList{"one\r\ntwo\r\n"} << Reads{{"one\n", "two\n"}};
    QTest::newRow("lone CR stays") << kCount << QByteArrayList{"a\rb\n"} << Reads{{"a\rb\n"}};
    QTest::newRow("CR before CR LF stays")
        << kCount << QByteArrayList{"a\r\r\n"} << Reads{{"a\r\n"}};
    QTest::newRow("empty lines") << kCount << QByteArrayList{"\n\r\n\n"}
                                 << Reads{{"\n", "\n", "\n"}};
    // A CR that is the last byte so far is held back, since only the next byte tells whether it
    // belongs to a CR LF. Here "one" comes first and the later LF arrives as "\n" alone, its CR
    // dropped.
    QTest::newRow("CR at the end waits for its LF")
        << kCount << QByteArrayList{"one\r", "\n"} << Reads{{"one"}, {"\n"}};
    // The held CR is not lost when something other than LF follows: it leads the next line,
    // "\rx\n".
    QTest::newRow("CR at the end, then a lone CR")
        << kCount << QByteArrayList{"one\r", "x\n"} << Reads{{"one"}, {"\rx\n"}};
    QTest::newRow("CR at the end waits while nothing comes")
        << kCount << QByteArrayList{"one\r", ""} << Reads{{"one"}, {}};
    // After the second write the CR is the only unread byte, so that round delivers nothing at
    // all.
    QTest::newRow("CR LF written in pieces")
        << kCount << QByteArrayList{"ab", "\r", "\n"} << Reads{{"ab"}, {}, {"\n"}};
    QTest::newRow("partial last line completed later")
        << kCount << QByteArrayList{"first\nsec", "ond\n", "third\n"}
        << Reads{{"first\n", "sec"}, {"ond\n"}, {"third\n"}};
    QTest::newRow("end of file is not sticky")
        << kCount << QByteArrayList{"a\n", "", "b\n"} << Reads{{"a\n"}, {}, {"b\n"}};
    // The length is given because a QByteArray made from the bare literal would end at the NUL,
    // after "ab".
    QTest::newRow("NUL inside a line") << kCount << QByteArrayList{QByteArray("ab\0cd\n", 6)}
                                       << Reads{{QByteArray("ab\0cd\n", 6)}};
    // The literal is split after the escape because c is a hex digit and would otherwise be taken
    // into it.
    QTest::newRow("Ctrl-Z is a byte like any other")
        << kCount << QByteArrayList{"a\nb\x1A" "c\n", "more\n"}
        << Reads{{"a\n", "b\x1A" "c\n"}, {"more\n"}};
    QTest::newRow("Ctrl-Z first") << kCount << QByteArrayList{"\x1A" "a\n"}
                                  << Reads{{"\x1A" "a\n"}};
    QTest::newRow("CR before Ctrl-Z is a lone CR")
        << kCount << QByteArrayList{"a\r\x1A"} << Reads{{"a\r\x1A"}};
    QTest::newRow("CR waiting when Ctrl-Z comes")
        << kCount << QByteArrayList{"a\r", "\x1A\n"} << Reads{{"a"}, {"\r\x1A\n"}};
    // Two full reads take 18380 of the 19999 x bytes, which leaves 1619 and the LF for the third.
    QTest::newRow("20000-byte line") << kCount << QByteArrayList{Xs(19999) + "\n"}
                                     << Reads{{Xs(9190), Xs(9190), Xs(1619) + "\n"}};
    QTest::newRow("20000-byte line with CR LF") << kCount << QByteArrayList{Xs(19999) + "\r\n"}
                                                << Reads{{Xs(9190), Xs(9190), Xs(1619) + "\n"}};
    // The limit applies to the stored bytes: 9189 and CR LF are 9191 bytes in the file but 9190
    // once the CR is dropped, so they fit in one read.
    QTest::newRow("CR LF ends a full line")
        << kCount << QByteArrayList{Xs(9189) + "\r\n"} << Reads{{Xs(9189) + "\n"}};
    // The 9190 x bytes fill the read, so the LF has no room and comes as a line of its own.
    QTest::newRow("LF one past a full line")
        << kCount << QByteArrayList{Xs(9190) + "\n"} << Reads{{Xs(9190), "\n"}};
    QTest::newRow("CR LF one past a full line")
        << kCount << QByteArrayList{Xs(9190) + "\r\n"} << Reads{{Xs(9190), "\n"}};
    // The CR is followed by y, so it is an ordinary byte and takes the last free place.
    QTest::newRow("lone CR ends a full line")
        << kCount << QByteArrayList{Xs(9189) + "\ry\n"} << Reads{{Xs(9189) + "\r", "y\n"}};
    QTest::newRow("full line ending in a CR that waits")
        << kCount << QByteArrayList{Xs(9189) + "\r", "\n"} << Reads{{Xs(9189)}, {"\n"}};
    // Pieces from different writes are not joined: the 9000 bytes are already delivered, so the
    // next read starts afresh and has room for all 1001.
    QTest::newRow("partial long line") << kCount << QByteArrayList{Xs(9000), Xs(1000) + "\n"}
                                       << Reads{{Xs(9000)}, {Xs(1000) + "\n"}};
    QTest::newRow("count 2: one byte a line")
        << 2 << QByteArrayList{"ab\r\n"} << Reads{{"a", "b", "\n"}};
    // Three bytes fit beside the NUL. "abc" uses them up, and the CR LF after it becomes a line
    // holding just the LF.
    QTest::newRow("count 4: CR LF past the limit")
        << 4 << QByteArrayList{"abc\r\nd\r\n"} << Reads{{"abc", "\n", "d\n"}};
    QTest::newRow("count 4: CR LF at the limit")
        << 4 << QByteArrayList{"ab\r\n"} << Reads{{"ab\n"}};
}

void TestTextStream::deliversLines() {
    QFETCH(int, count);
    QFETCH(QByteArrayList, writes);
    QFETCH(Reads, reads);
    QTemporaryDir dir;
    // Declared after the folder and so destroyed before it: the stream is gone by the time the
    // folder is deleted.
    std::unique_ptr<TextStream> stream;
    CompareReadsAfterWrites(dir, stream, count, &TextStream::ReadLine, writes, reads);
}

// A count of 1 has room for the NUL alone, so ReadLine stores that and returns 0, the same value
// as at the end of the file. The second byte of the buffer shows that it wrote no further.
void TestTextStream::countBelowTwoReadsNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    Append(path, "abc\n");
    const auto stream = TextStream::Open(QFile::encodeName(path).toStdString());
    QVERIFY(stream);
    char buffer[2] = {'x', 'x'};
    QCOMPARE(stream->ReadLine(buffer, 1), std::size_t{0});
    QCOMPARE(buffer[0], '\0');
    QCOMPARE(buffer[1], 'x');
    QCOMPARE(stream->ReadLine(buffer, 0), std::size_t{0});
    // Neither short call may use up input, so the line is still there from its first byte.
    QCOMPARE(ReadAll(*stream, kCount), QByteArrayList{"abc\n"});
}

// ReadEndedLine delivers a line once its end is there, or a piece that fills the count. What it
// leaves unread must still be available to ReadLine, which the third column checks.
void TestTextStream::endedLines_data() {
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<Reads>("reads");          // by ReadEndedLine after each write
    QTest::addColumn<QByteArrayList>("rest");  // what ReadLine then takes

    QTest::newRow("whole lines") << QByteArrayList{"a\nb\n"} << Reads{{"a\n", "b\n"}}
                                 << QByteArrayList{};
    QTest::newRow("a line's start waits for its rest")
        << QByteArrayList{"a\nhal", "f\n"} << Reads{{"a\n"}, {"half\n"}} << QByteArrayList{};
    // The refused start is not consumed: "hal" and "f" come back from ReadLine as one line,
    // "half".
    QTest::newRow("a start that gets no rest is taken as it is")
        << QByteArrayList{"a\nhal", "f"} << Reads{{"a\n"}, {}} << QByteArrayList{"half"};
    QTest::newRow("CR LF split between writes")
        << QByteArrayList{"one\r", "\n"} << Reads{{}, {"one\n"}} << QByteArrayList{};
    // The first 9190 bytes go out without a line end because they fill the read. The y after them
    // is a mere start and waits for its LF.
    QTest::newRow("full pieces of a long line")
        << QByteArrayList{Xs(9190) + "y", "\n"} << Reads{{Xs(9190)}, {"y\n"}} << QByteArrayList{};
    QTest::newRow("full piece, then a start")
        << QByteArrayList{Xs(9195)} << Reads{{Xs(9190)}} << QByteArrayList{Xs(5)};
}

// A reader of a file still being written takes only whole lines, and the rest once it knows
// no more will come.
void TestTextStream::endedLines() {
    QFETCH(QByteArrayList, writes);
    QFETCH(Reads, reads);
    QFETCH(QByteArrayList, rest);
    QTemporaryDir dir;
    std::unique_ptr<TextStream> stream;
    CompareReadsAfterWrites(dir, stream, kCount, &TextStream::ReadEndedLine, writes, reads);
    // The helper may have failed before the stream was opened, and using it here would then
    // dereference null.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(ReadAll(*stream, kCount), rest);
}

// A file of /proc says it is empty and reads as a few lines: it is read as far as its reads
// go, and never taken for cut for what its status says.
void TestTextStream::readsPastItsStatusSize() {
    QTemporaryDir dir;
    const QString path = dir.filePath("limits.log");
    QVERIFY(QFile::link(QStringLiteral("/proc/self/limits"), path));
    QFile proc(path);
    QVERIFY(proc.open(QIODevice::ReadOnly));
    const QByteArray content = proc.readAll();
    // More than one line is required so that reading goes on beyond a first line.
    QVERIFY(content.count('\n') > 1);
    struct stat status;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
    // Confirms that the status really understates the size; otherwise the checks below would prove
    // nothing.
    QVERIFY(status.st_size < content.size());

    const std::string name = QFile::encodeName(path).toStdString();
    const auto stream = TextStream::Open(name);
    QVERIFY(stream);
    QCOMPARE(ReadAll(*stream, kCount).join(), content);
    // The end offset follows the bytes actually read, not the smaller size in the status.
    QCOMPARE(stream->SeenEndOffset(), logfile::FileOffset(content.size()));
    // By its status the file is shorter than what was read, which looks just like a cut. Check
    // must say Unchanged on every look, and no line may be delivered twice.
    for (int look = 0; look < 3; ++look) {
        QCOMPARE(stream->Check(name), FileChange::Unchanged);
        QCOMPARE(ReadAll(*stream, kCount), QByteArrayList{});
    }
}

void TestTextStream::refusesWhatIsNotARegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("FIFO without writer") << "fifo" << false;
    QTest::newRow("socket") << "socket" << false;
    QTest::newRow("device") << "device" << false;
}

// The kind picks what is put at the path before Open. For "missing" no branch applies and the path
// stays free.
void TestTextStream::refusesWhatIsNotARegularFile() {
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    QByteArray path = QFile::encodeName(dir.filePath("log.txt"));
    int socketDescriptor = -1;
    if (kind == "file") {
        Append(QFile::decodeName(path), "line\n");
    } else if (kind == "folder") {
        QVERIFY(::mkdir(path.constData(), 0700) == 0);
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    } else if (kind == "socket") {
        socketDescriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketDescriptor >= 0);
        // Zeroed first, so the path copied in without its NUL is still terminated.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, to leave one byte for that NUL.
        QVERIFY(static_cast<std::size_t>(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        // Binding is what creates the socket's entry in the folder.
        QVERIFY(::bind(socketDescriptor, reinterpret_cast<const sockaddr*>(&address),
                       sizeof address) == 0);
    } else if (kind == "device") {
        path = "/dev/null";
    }
    // A FIFO that blocked the open would hang here; the stream must answer at once.
    const auto stream = TextStream::Open(path.toStdString());
    // Closed before the comparison, which returns from the test when it fails and would leave the
    // descriptor open.
    if (socketDescriptor >= 0) ::close(socketDescriptor);
    QCOMPARE(stream != nullptr, opens);
}

// The change strings are matched by equality, by prefix and by suffix in reportsChanges, so their
// wording matters: "truncate rename" triggers both the cut and the rename.
void TestTextStream::reportsChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<FileChange>("expected");
    QTest::newRow("nothing") << "none" << FileChange::Unchanged;
    QTest::newRow("grown") << "append" << FileChange::Unchanged;
    QTest::newRow("truncated to nothing") << "truncate 0" << FileChange::Truncated;
    QTest::newRow("one byte shorter") << "truncate -1" << FileChange::Truncated;
    QTest::newRow("replaced by rename") << "rename" << FileChange::Replaced;
    QTest::newRow("removed") << "remove" << FileChange::Missing;
    QTest::newRow("removed and made anew") << "recreate" << FileChange::Replaced;
    // Both changes have happened by the time of the check, and the cut of the file being read is
    // the one reported.
    QTest::newRow("truncated, then replaced") << "truncate rename" << FileChange::Truncated;
    QTest::newRow("cut and written anew past the read position")
        << "refill" << FileChange::Truncated;
    // The bytes up to the read position are the same as before, so the rewritten file passes for
    // one that has merely grown.
    QTest::newRow("cut and written anew with the same bytes") << "same" << FileChange::Unchanged;
}

void TestTextStream::reportsChanges() {
    QFETCH(QString, change);
    QFETCH(FileChange, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    const std::string name = QFile::encodeName(path).toStdString();
    const QByteArray content = "one\ntwo\nthree\n";
    Append(path, content);
    const auto stream = TextStream::Open(name);
    QVERIFY(stream);
    // Reads to the end, offset 14, so that a file one byte shorter already ends before the read
    // position.
    QCOMPARE(ReadAll(*stream, kCount).size(), 3);

    const QString other = dir.filePath("other.txt");
    Append(other, "new\n");
    if (change == "append") Append(path, "four\n");
    if (change == "refill" || change == "same") {
        QVERIFY(::truncate(name.c_str(), 0) == 0);
        // Both new contents are 19 bytes, longer than the 14 already read, so the size cannot
        // reveal the cut. Only "refill" differs in its bytes.
        Append(path, change == "same" ? content + "four\n" : "ONE\nTWO\nTHREE\nFOUR\n");
    }
    if (change.startsWith("truncate")) {
        const qsizetype size = change == "truncate -1" ? content.size() - 1 : 0;
        QVERIFY(::truncate(name.c_str(), size) == 0);
    }
    // Has to follow the truncation: after the rename the name leads to the other file, and the cut
    // would hit that one.
    if (change.endsWith("rename")) QVERIFY(::rename(QFile::encodeName(other), name.c_str()) == 0);
    if (change == "remove" || change == "recreate") QVERIFY(::unlink(name.c_str()) == 0);
    if (change == "recreate") Append(path, "new\n");
    QCOMPARE(stream->Check(name), expected);
}

// Both contents are 24 bytes: three old lines and the appended one, then four new lines. The size
// is therefore the same as at the last Check, and only the changed bytes can give the cut away.
void TestTextStream::cutAndRefilledAfterTheTail() {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    const std::string name = QFile::encodeName(path).toStdString();
    Append(path, "old 1\nold 2\nold 3\n");
    const auto stream = TextStream::Open(name);
    QVERIFY(stream);
    PlaceAtScannedTail(*stream, 0, kCount);
    QCOMPARE(stream->Check(name), FileChange::Unchanged);
    Append(path, "old 4\n");
    QCOMPARE(stream->Check(name), FileChange::Unchanged);
    QVERIFY(::truncate(name.c_str(), 0) == 0);
    Append(path, "new 1\nnew 2\nnew 3\nnew 4\n");
    QCOMPARE(stream->Check(name), FileChange::Truncated);
}

void TestTextStream::removed() {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    const std::string name = QFile::encodeName(path).toStdString();
    Append(path, "one\n");
    const auto stream = TextStream::Open(name);
    QVERIFY(stream);
    QVERIFY(!stream->Removed());
    const std::string renamed = QFile::encodeName(dir.filePath("log.txt.1")).toStdString();
    // A rename leaves the file with a name, so it does not count as removed; deleting the new name
    // does.
    QVERIFY(::rename(name.c_str(), renamed.c_str()) == 0);
    QVERIFY(!stream->Removed());
    QVERIFY(::unlink(renamed.c_str()) == 0);
    QVERIFY(stream->Removed());
    // A file deleted while open keeps its content until it is closed, so unread lines can still be
    // fetched.
    QCOMPARE(ReadAll(*stream, kCount), QByteArrayList{"one\n"});
}

void TestTextStream::rewindAfterTruncationReadsTheNewContent() {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    const std::string name = QFile::encodeName(path).toStdString();
    Append(path, "one\ntwo\n");
    const auto stream = TextStream::Open(name);
    QVERIFY(stream);
    QCOMPARE(ReadAll(*stream, kCount), (QByteArrayList{"one\n", "two\n"}));
    QVERIFY(::truncate(name.c_str(), 0) == 0);
    Append(path, "new\n");
    QCOMPARE(stream->Check(name), FileChange::Truncated);
    // Check reports the cut but does not move the read position. That is still 8, beyond the 4
    // bytes now in the file, so nothing comes until Rewind.
    QCOMPARE(ReadAll(*stream, kCount), QByteArrayList{});
    stream->Rewind();
    QCOMPARE(stream->Check(name), FileChange::Unchanged);
    QCOMPARE(ReadAll(*stream, kCount), QByteArrayList{"new\n"});
}

void TestTextStream::leavesTheLogUntouched() {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    const std::string name = QFile::encodeName(path).toStdString();
    // Mixes a CR LF, a lone CR, a line longer than the count and a final CR that is held back, so
    // the different ways of reading all touch the file.
    const QByteArray content = "one\r\ntwo\rthree\n" + Xs(20000) + "\r\npartial\r";
    Append(path, content);
    // The second entry is the modification time. Being fixed in advance, it would move with any
    // write to the file.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 123456789}};
    QVERIFY(::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0);
    {
        // The inner block destroys the stream before the status is taken, so whatever closing does
        // is covered too.
        const auto stream = TextStream::Open(name);
        QVERIFY(stream);
        PlaceAtScannedTail(*stream, 2, kCount);
        QCOMPARE(ReadAll(*stream, kCount).size(), 2);
        stream->Rewind();
        // Six reads: "one", "two\rthree", the long line as 9190, 9190 and 1620 bytes with its LF,
        // and "partial" with its CR held back.
        QCOMPARE(ReadAll(*stream, kCount).size(), 6);
        QCOMPARE(stream->Check(name), FileChange::Unchanged);
    }
    struct stat status;
    QVERIFY(::stat(name.c_str(), &status) == 0);
    QCOMPARE(status.st_mtim.tv_sec, times[1].tv_sec);
    QCOMPARE(status.st_mtim.tv_nsec, times[1].tv_nsec);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

// Runs without an application object, which is enough because nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestTextStream)
#include "test_textstream.moc"
