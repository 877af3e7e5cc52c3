/*
 * Runs the INI reader and writer of settings/profile.h against real files in temporary folders.
 * Reading tests write bytes to a file, parse it with Read() and compare the value or the fallback.
 * Writing tests call the writer, then look at its result, at errno where it must fail, at the
 * bytes on disk and mostly at the folder listing, where a leftover file would show. Tests about
 * owners and modes either need root and skip without it, or prepare a folder and pass a body to
 * unprivileged::Run; on the InChild() path only that body runs, and the checks after Run() belong
 * to the parent.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/profile.h"
#include "support/filebytes.h"
#include "support/filesizelimit.h"
#include "support/unprivileged.h"

namespace {

// Some tests spell out names derived from this one, such as ".test.ini.123" in
// abandonedNewFilesRemoved, so a change here has to be repeated there.
constexpr char kFileName[] = "test.ini";

// Each length is passed on explicitly, so an entry with a NUL byte inside would arrive whole
// instead of ending at that byte.
std::vector<std::string> ToEntries(const QByteArrayList& list) {
    std::vector<std::string> entries;
    for (const QByteArray& entry : list) {
        entries.emplace_back(entry.constData(), static_cast<std::size_t>(entry.size()));
    }
    return entries;
}

// A literal with the NUL bytes inside it.
template <std::size_t N>
QByteArray Raw(const char (&text)[N]) {
    // N counts the NUL that closes the literal, hence N - 1. Raw("key1 = a\0b") has N = 11 and
    // gives 10 bytes, where a QByteArray made from the bare pointer would stop after 8.
    return QByteArray(text, N - 1);
}

// Gives UTF-8 for the std::string interfaces, while Name() gives the file system's encoding for
// system calls; for ASCII paths the two are the same.
std::string Std(const QString& path) { return path.toStdString(); }

// The entries of the file at path; a file that cannot be read has none.
profile::Profile Read(const std::string& path) {
    // An unreadable file thus looks like an empty one, and callers notice it through the fallback
    // value they pass to ReadInt or ReadString.
    return profile::ReadProfile(path).value_or(profile::Profile());
}

// Keeps NUL bytes inside the data, which lineBreaksAndNulRefused needs to get them as far as the
// writer.
std::string Std(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Ten keys of 1000 bytes each: far beyond 8192 bytes for the section.
QByteArrayList LongKeywordEntries() {
    // The flag takes index 0, so keyN sits at index N; writeThenRead relies on this when it looks
    // up keywords.at(slot).
    QByteArrayList entries{"flag = 1"};
    for (int slot = 1; slot <= 10; ++slot) {
        // Each key is filled with a letter of its own, 'b' for key1 up to 'k' for key10, so a
        // value returned for the wrong key is noticed.
        entries << "key" + QByteArray::number(slot) + " = " +
                       QByteArray(1000, static_cast<char>('a' + slot));
    }
    return entries;
}

// The returned bytes live until the end of the full expression, so Name(x).constData() may be used
// directly as a call's argument but must not be stored as a pointer.
QByteArray Name(const QString& path) { return QFile::encodeName(path); }

// Uses lstat, so a link is described itself and not its target. An inode comparison therefore also
// notices a file that was exchanged for a link.
struct stat StatOf(const QString& path) {
    struct stat info {};
    ::lstat(Name(path).constData(), &info);
    // The struct starts out zeroed, so the fields read 0 after a call that filled in nothing.
    return info;
}

// One section written as the settings file's writer takes it.
bool WriteOne(const QString& path, const char* section, const QByteArrayList& entries) {
    // The result is passed on unchanged, and callers that expect a failure read errno directly
    // after this call.
    return profile::WriteProfileSections(Std(path), {{section, ToEntries(entries)}});
}

// A small file system of its own under folder, unmounted when the fixture goes; not mounted
// when this process may not mount one.
class SmallDisk {
  public:
    // The mount is tried only when mkdir made the folder, so a folder that exists already is never
    // mounted over. Either failure leaves m_mounted false, and the test can skip.
    SmallDisk(const QString& folder, const char* options) : m_folder(Name(folder)) {
        m_mounted = ::mkdir(m_folder.constData(), 0755) == 0 &&
                    ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk() {
        // Only a mount made here is taken down. MNT_DETACH takes it out of the folder tree at
        // once, even while a file on it is still open. The empty folder stays for the
        // QTemporaryDir around it, so this object has to be destroyed before that one.
        if (m_mounted) {
            ::umount2(m_folder.constData(), MNT_DETACH);
        }
    }
    // A copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }

  private:
    // Kept because the destructor needs the path again for the unmount.
    QByteArray m_folder;
    bool m_mounted = false;
};

// A forked child, killed and reaped when the fixture goes, however the test ends.
class ForkedChild {
  public:
    // Takes over the child: from here on this object kills and reaps it, so nothing else should
    // wait for the same pid.
    explicit ForkedChild(pid_t pid) : m_pid(pid) {}
    ~ForkedChild() { Stop(); }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;
    // Kills the child; false when it had ended by itself before.
    bool Stop() {
        // After the first Stop() m_pid is -1, so the destructor's call ends here. Without this
        // check kill() would be given -1, which signals every process the caller may signal.
        if (m_pid < 0) {
            return false;
        }
        int status = 0;
        // With WNOHANG waitpid returns 0 while the child still runs, and its pid if it has ended.
        // This has to be asked before the kill, since afterwards the two cases look alike.
        const bool running = ::waitpid(m_pid, &status, WNOHANG) == 0;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        // Marks the child as reaped, so its pid, which the system may give to another process, is
        // not used again.
        m_pid = -1;
        return running;
    }

  private:
    // The child's pid, or -1 once Stop() has dealt with it.
    pid_t m_pid;
};

// Fills the file system that holds folder until no byte more fits.
void FillDisk(const QString& folder) {
    QFile filler(QDir(folder).filePath("filler"));
    // Unbuffered, so each write reaches the kernel and its result tells whether the bytes fitted;
    // a buffer would accept bytes the disk has no room for. A failed QVERIFY leaves only this
    // helper, not the test that called it.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    // Stops at the first write that fails or is cut short. On the 64k disk of inPlaceRewrite at
    // most 16 blocks of 4096 bytes can fit.
    while (filler.write(block) == block.size()) {
    }
}

}  // namespace

// Qt Test runs each private slot as a test. A slot named X_data fills the table first, and X then
// runs once per row. Slots that use unprivileged::Run pass their own name to it, mostly as a
// literal, so renaming one means changing that string too.
class TestProfile : public QObject {
    Q_OBJECT

  private slots:
    void readInt_data();
    void readInt();
    void readString_data();
    void readString();
    void writeSection_data();
    void writeSection();
    void writeThenRead();
    void permissionsKept_data();
    void permissionsKept();
    void writesThroughLinks_data();
    void writesThroughLinks();
    void readOnlyFileKept();
    void notRegularFileKept_data();
    void notRegularFileKept();
    void unwalkableWaySaysWhy_data();
    void unwalkableWaySaysWhy();
    void failedWriteKeepsOldFile();
    void lineBreaksAndNulRefused_data();
    void lineBreaksAndNulRefused();
    void sectionsWrittenInOneReplacement();
    void abandonedNewFilesRemoved();
    void linkNotFollowed_data();
    void linkNotFollowed();
    void ownLinkFollowedForItsUser();
    void replacedFileKeepsOwnerAndMode_data();
    void replacedFileKeepsOwnerAndMode();
    void ownerNotKeptMeansInPlace();
    void swappedLinkCannotWin();
    void inPlaceRewrite_data();
    void inPlaceRewrite();
};

// No row stores 7, so the result separates two cases: 7 means that no entry was found, 0 that an
// entry was found whose value has no number.
void TestProfile::readInt_data() {
    QTest::addColumn<QByteArray>("file");  // null: no file at all
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("expected");  // the fallback is 7

    QTest::newRow("plain") << QByteArray("[A]\r\nn = 42\r\n") << QByteArray("A") << QByteArray("n")
                           << 42;
    QTest::newRow("negative") << QByteArray("[A]\r\nn = -8\r\n") << QByteArray("A")
                              << QByteArray("n") << -8;
    QTest::newRow("plus sign") << QByteArray("[A]\r\nn = +15\r\n") << QByteArray("A")
                               << QByteArray("n") << 15;
    QTest::newRow("blanks and tabs")
        << QByteArray("[A]\r\n \t n\t=  \t 42 \t\r\n") << QByteArray("A") << QByteArray("n") << 42;
    QTest::newRow("no blanks") << QByteArray("[A]\r\nn=42\r\n") << QByteArray("A")
                               << QByteArray("n") << 42;
    QTest::newRow("LF line ends") << QByteArray("[A]\nm = 1\nn = 42\n") << QByteArray("A")
                                  << QByteArray("n") << 42;
    QTest::newRow("last line without line end")
        << QByteArray("[A]\r\nn = 42") << QByteArray("A") << QByteArray("n") << 42;
    // The key exists, so the result is 0 and not the fallback 7.
    QTest::newRow("empty value") << QByteArray("[A]\r\nn = \r\n") << QByteArray("A")
                                 << QByteArray("n") << 0;
    QTest::newRow("not a number") << QByteArray("[A]\r\nn = abc\r\n") << QByteArray("A")
                                  << QByteArray("n") << 0;
    QTest::newRow("sign only") << QByteArray("[A]\r\nn = -\r\n") << QByteArray("A")
                               << QByteArray("n") << 0;
    // The digits must follow the sign directly; blanks are skipped around the value but not inside
    // the number.
    QTest::newRow("blank after the sign")
        << QByteArray("[A]\r\nn = - 5\r\n") << QByteArray("A") << QByteArray("n") << 0;
    // Reading stops at the first byte that is no digit, and the digits before it count.
    QTest::newRow("number then text")
        << QByteArray("[A]\r\nn = 12px\r\n") << QByteArray("A") << QByteArray("n") << 12;
    // The pair of quotes is dropped before the number is read, as it is for strings.
    QTest::newRow("quoted") << QByteArray("[A]\r\nn = \"15\"\r\n") << QByteArray("A")
                            << QByteArray("n") << 15;
    QTest::newRow("largest") << QByteArray("[A]\r\nn = 2147483647\r\n") << QByteArray("A")
                             << QByteArray("n") << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the literal with a minus
    // in front would have a wider type.
    QTest::newRow("smallest") << QByteArray("[A]\r\nn = -2147483648\r\n") << QByteArray("A")
                              << QByteArray("n") << int(-2147483647 - 1);
    // Values out of range stop at the nearest limit and do not wrap; cut down to 32 bits,
    // 4294967295 would come out as -1.
    QTest::newRow("beyond 32 bits: the largest")
        << QByteArray("[A]\r\nn = 4294967295\r\n") << QByteArray("A") << QByteArray("n")
        << 2147483647;
    // One above the limit, where wrapping would turn the largest value into the smallest.
    QTest::newRow("just beyond the largest") << QByteArray("[A]\r\nn = 2147483648\r\n")
                                             << QByteArray("A") << QByteArray("n") << 2147483647;
    // Too long even for a 64-bit sum, so parsing into a wider type and limiting the result at the
    // end would not be enough.
    QTest::newRow("beyond 64 bits: the smallest")
        << QByteArray("[A]\r\nn = -99999999999999999999999\r\n") << QByteArray("A")
        << QByteArray("n") << int(-2147483647 - 1);
    // Raw keeps the NUL and the line end after it in the file; the NUL ends the number like any
    // other byte that is no digit.
    QTest::newRow("NUL after the digits")
        << Raw("[A]\r\nn = 4\0\r\n") << QByteArray("A") << QByteArray("n") << 4;
    QTest::newRow("names ignore case") << QByteArray("[sEcTiOn]\r\nKeY = 3\r\n")
                                       << QByteArray("SECTION") << QByteArray("key") << 3;
    // Blanks are ignored both around the brackets and between bracket and name.
    QTest::newRow("blanks in the section line")
        << QByteArray("  [ A ]  \r\nn = 4\r\n") << QByteArray("A") << QByteArray("n") << 4;
    QTest::newRow("absent key") << QByteArray("[A]\r\nm = 1\r\n") << QByteArray("A")
                                << QByteArray("n") << 7;
    QTest::newRow("absent section")
        << QByteArray("[B]\r\nn = 1\r\n") << QByteArray("A") << QByteArray("n") << 7;
    // The search for a key ends at the next section line, so n in [B] does not count for [A].
    QTest::newRow("key of the next section") << QByteArray("[A]\r\nm = 1\r\n[B]\r\nn = 5\r\n")
                                             << QByteArray("A") << QByteArray("n") << 7;
    // Entries above the first section line belong to no section and cannot be reached.
    QTest::newRow("entry before every section")
        << QByteArray("n = 5\r\n[A]\r\n") << QByteArray("A") << QByteArray("n") << 7;
    QTest::newRow("comment") << QByteArray("[A]\r\n;n = 5\r\n") << QByteArray("A")
                             << QByteArray("n") << 7;
    QTest::newRow("comment after blanks")
        << QByteArray("[A]\r\n  ; n = 5\r\n") << QByteArray("A") << QByteArray("n") << 7;
    QTest::newRow("commented section line")
        << QByteArray(";[A]\r\nn = 5\r\n") << QByteArray("A") << QByteArray("n") << 7;
    // The bare "n" is skipped. Taken as a key with an empty value it would win as the first match
    // and give 0.
    QTest::newRow("line without equals sign")
        << QByteArray("[A]\r\nn\r\nn = 6\r\n") << QByteArray("A") << QByteArray("n") << 6;
    // N and n are the same key because case is ignored, and the earlier line counts.
    QTest::newRow("first key wins")
        << QByteArray("[A]\r\nN = 1\r\nn = 2\r\n") << QByteArray("A") << QByteArray("n") << 1;
    // [a] names the same section as [A], but only the first is searched. It has no n, so the
    // fallback comes back although the second one holds a value.
    QTest::newRow("first section wins") << QByteArray("[A]\r\nm = 1\r\n[B]\r\n[a]\r\nn = 2\r\n")
                                        << QByteArray("A") << QByteArray("n") << 7;
    // QByteArray("") is empty but not null, so a file of 0 bytes is written; the null QByteArray()
    // in the next row means that no file is made.
    QTest::newRow("empty file") << QByteArray("") << QByteArray("A") << QByteArray("n") << 7;
    QTest::newRow("missing file") << QByteArray() << QByteArray("A") << QByteArray("n") << 7;
}

void TestProfile::readInt() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    if (!file.isNull()) {
        WriteBytes(path, file);
    }
    QCOMPARE(Read(Std(path)).ReadInt(Std(section), Std(key), 7), expected);
}

// The size column is the size of the caller's buffer with the closing NUL counted in, so a value
// can have at most size - 1 bytes.
void TestProfile::readString_data() {
    QTest::addColumn<QByteArray>("file");  // null: no file at all
    QTest::addColumn<QByteArray>("key");   // in section A; the fallback is "default"
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain") << QByteArray("[A]\r\nk = hello\r\n") << QByteArray("k") << 1024
                           << QByteArray("hello");
    QTest::newRow("blanks dropped") << QByteArray("[A]\r\nk =   two words \t\r\n")
                                    << QByteArray("k") << 1024 << QByteArray("two words");
    // Blanks are trimmed outside the quotes before the quotes go, so those inside survive. Quoting
    // is thus the way to keep blanks at the ends of a value.
    QTest::newRow("double quotes dropped") << QByteArray("[A]\r\nk = \" padded \"\r\n")
                                           << QByteArray("k") << 1024 << QByteArray(" padded ");
    QTest::newRow("single quotes dropped")
        << QByteArray("[A]\r\nk = 'x'\r\n") << QByteArray("k") << 1024 << QByteArray("x");
    // Only the outermost pair goes: of the two quotes on each side, one stays.
    QTest::newRow("one pair of quotes only")
        << QByteArray("[A]\r\nk = \"\"x\"\"\r\n") << QByteArray("k") << 1024 << QByteArray("\"x\"");
    QTest::newRow("quotes that differ stay")
        << QByteArray("[A]\r\nk = \"x'\r\n") << QByteArray("k") << 1024 << QByteArray("\"x'");
    // A single quote is the first and the last byte at once; a pair needs two bytes.
    QTest::newRow("lone quote stays")
        << QByteArray("[A]\r\nk = \"\r\n") << QByteArray("k") << 1024 << QByteArray("\"");
    QTest::newRow("empty value") << QByteArray("[A]\r\nk = \r\n") << QByteArray("k") << 1024
                                 << QByteArray("");
    QTest::newRow("empty quotes") << QByteArray("[A]\r\nk = \"\"\r\n") << QByteArray("k") << 1024
                                  << QByteArray("");
    // The line is split at its first equals sign, and later ones belong to the value.
    QTest::newRow("equals sign in the value")
        << QByteArray("[A]\r\nk = a=b\r\n") << QByteArray("k") << 1024 << QByteArray("a=b");
    // A CR ends a line only as part of CR LF, so one in the middle of a value is data.
    QTest::newRow("lone CR in the value")
        << QByteArray("[A]\r\nk = a\rb\r\n") << QByteArray("k") << 1024 << QByteArray("a\rb");
    // Values are handled as bytes with no change of encoding, so text that is not UTF-8 comes back
    // unchanged.
    QTest::newRow("Shift-JIS bytes kept")
        << QByteArray("[A]\r\nk = \x83\x65\x83\x58\x83\x67\r\n") << QByteArray("k") << 1024
        << QByteArray("\x83\x65\x83\x58\x83\x67");
    // The two keys are the UTF-8 forms of one accented letter in upper and lower case. They do not
    // match, since case is ignored for ASCII letters alone.
    QTest::newRow("only ASCII letters fold")
        << QByteArray("[A]\r\n\xc3\x89 = x\r\n") << QByteArray("\xc3\xa9") << 1024
        << QByteArray("default");
    QTest::newRow("absent key") << QByteArray("[A]\r\nj = 1\r\n") << QByteArray("k") << 1024
                                << QByteArray("default");
    QTest::newRow("missing file") << QByteArray() << QByteArray("k") << 1024
                                  << QByteArray("default");
    // A buffer of 4 holds 3 bytes and the NUL, so "abcdef" becomes "abc".
    QTest::newRow("cut to size - 1")
        << QByteArray("[A]\r\nk = abcdef\r\n") << QByteArray("k") << 4 << QByteArray("abc");
    QTest::newRow("2000 bytes cut to 1023") << "[A]\r\nk = " + QByteArray(2000, 'x') + "\r\n"
                                            << QByteArray("k") << 1024 << QByteArray(1023, 'x');
    // The fallback passes through the same cut: "default" becomes "def".
    QTest::newRow("fallback cut too")
        << QByteArray("[A]\r\n") << QByteArray("k") << 4 << QByteArray("def");
    // There is room for the closing NUL alone.
    QTest::newRow("size 1") << QByteArray("[A]\r\nk = abc\r\n") << QByteArray("k") << 1
                            << QByteArray("");
    // With no room at all not even the NUL may be written; the guard check in readString would
    // show it.
    QTest::newRow("size 0 writes nothing")
        << QByteArray("[A]\r\nk = abc\r\n") << QByteArray("k") << 0 << QByteArray("");
}

void TestProfile::readString() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, key);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    if (!file.isNull()) {
        WriteBytes(path, file);
    }
    // Guard bytes behind the buffer show any write past its size.
    constexpr int kGuard = 16;
    QByteArray buffer(size + kGuard, '#');
    const std::size_t count = Read(Std(path)).ReadString("A", Std(key), "default", buffer.data(),
                                                         static_cast<std::size_t>(size));
    QCOMPARE(buffer.mid(size), QByteArray(kGuard, '#'));
    // The returned count leaves out the closing NUL. For "abc" in a buffer of 4 it is 3, and
    // buffer.at(3) below is the NUL.
    QCOMPARE(QByteArray(buffer.constData(), static_cast<qsizetype>(count)), expected);
    // With size 0 there is no NUL to look for, and buffer.at(0) would already be a guard byte.
    if (size > 0) {
        QCOMPARE(buffer.at(static_cast<qsizetype>(count)), '\0');
    }
}

// Entries are written with CR LF whatever line ends the file uses, and lines outside the section
// keep their bytes.
void TestProfile::writeSection_data() {
    QTest::addColumn<QByteArray>("before");  // null: no file at all
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<QByteArray>("after");  // section S was written

    const QByteArrayList two{"a = 1", "b = 2"};
    QTest::newRow("creates a missing file")
        << QByteArray() << two << QByteArray("[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("empty file") << QByteArray("") << two << QByteArray("[S]\r\na = 1\r\nb = 2\r\n");
    // Everything between the section line and the next section line is replaced, so the comment
    // and the blank line in [S] go as well.
    QTest::newRow("replaces the section in place")
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\nold = 1\r\n;note\r\n\r\n[B]\r\ny = 2\r\n") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n[B]\r\ny = 2\r\n");
    // Lines that end in LF stay so beside the new CR LF entries, and bytes that are no text, a NUL
    // among them, are carried over. Raw is needed because of that NUL.
    QTest::newRow("other lines keep their bytes")
        << Raw(";top\n  [A]  \nx=1  \n[S]\r\nold=1\n[B]\ny =  2\n\xff\x00\n") << two
        << Raw(";top\n  [A]  \nx=1  \n[S]\r\na = 1\r\nb = 2\r\n[B]\ny =  2\n\xff\x00\n");
    // The line matches S by the reader's rules, ignoring case and blanks, and is kept byte for
    // byte rather than written anew.
    QTest::newRow("section line kept as it is")
        << QByteArray(" [s ] \nold = 1\n") << two << QByteArray(" [s ] \na = 1\r\nb = 2\r\n");
    QTest::newRow("last section without line end")
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\nold = 1") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    // The section line gets its missing CR LF first; otherwise the first entry would join it as
    // "[S]a = 1".
    QTest::newRow("section line ends the file")
        << QByteArray("[A]\r\nx = 1\r\n[S]") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("appends a new section")
        << QByteArray("[A]\r\nx = 1\r\n") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("appends after a last line without line end")
        << QByteArray("[A]\r\nx = 1") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    // The CR already there is half a line end, so only the LF is added. A whole CR LF would leave
    // "\r\r\n" in the file.
    QTest::newRow("appends after a last line ending in CR")
        << QByteArray("[A]\r\nx = 1\r") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("commented section line is no section")
        << QByteArray(";[S]\r\nx = 1\r\n") << two
        << QByteArray(";[S]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    // The first [S] is the one the reader uses, so that is the one to replace; the later one stays
    // as it was.
    QTest::newRow("only the first of two equal sections")
        << QByteArray("[S]\r\nold = 1\r\n[A]\r\n[S]\r\nold = 2\r\n") << two
        << QByteArray("[S]\r\na = 1\r\nb = 2\r\n[A]\r\n[S]\r\nold = 2\r\n");
    // Writing no entries empties the section but keeps its line, so the section itself is not
    // deleted.
    QTest::newRow("no entries") << QByteArray("[S]\r\nold = 1\r\n[A]\r\n") << QByteArrayList()
                                << QByteArray("[S]\r\n[A]\r\n");
    QTest::newRow("empty entry value")
        << QByteArray() << QByteArrayList{"key1 = "} << QByteArray("[S]\r\nkey1 = \r\n");
}

void TestProfile::writeSection() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArrayList, entries);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    if (!before.isNull()) {
        WriteBytes(path, before);
    }
    QVERIFY(profile::WriteProfileSections(Std(path), {{"S", ToEntries(entries)}}));
    QCOMPARE(ReadBytes(path), after);
    // Also shows that no new file used for the replacement was left beside the settings file.
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

// Two calls in a row write different sections, so reading SCREEN afterwards shows that the second
// call kept what the first one wrote.
void TestProfile::writeThenRead() {
    QTemporaryDir dir;
    const std::string path = Std(dir.filePath(kFileName));
    const QByteArrayList keywords = LongKeywordEntries();
    QVERIFY(
        profile::WriteProfileSections(path, {{"SCREEN", {"left = -8", "right = -2147483648"}}}));
    QVERIFY(profile::WriteProfileSections(path, {{"KEYWORD", ToEntries(keywords)}}));
    // The ten values alone are 10000 bytes, so a smaller file would mean that the section was cut.
    QVERIFY(QFileInfo(dir.filePath(kFileName)).size() > 10000);

    QCOMPARE(Read(path).ReadInt("SCREEN", "left", 0), -8);
    QCOMPARE(Read(path).ReadInt("SCREEN", "right", 0), int(-2147483647 - 1));
    QCOMPARE(Read(path).ReadInt("KEYWORD", "flag", 0), 1);
    for (int slot = 1; slot <= 10; ++slot) {
        char value[1024];
        const QByteArray key = "key" + QByteArray::number(slot);
        Read(path).ReadString("KEYWORD", Std(key), "default", value, sizeof value);
        // Skips the key and the three bytes " = ": for key1 that is 7 bytes, leaving the 1000-byte
        // value, which fits the 1024-byte buffer with its NUL.
        QCOMPARE(QByteArray(value), keywords.at(slot).mid(key.size() + 3));
    }
}

void TestProfile::permissionsKept_data() {
    QTest::addColumn<int>("before");  // -1: no file at all
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("after");

    QTest::newRow("0600 kept") << 0600 << 022 << 0600;
    // The umask must not touch a mode that is carried over: 0640 passed through 077 would become
    // 0600.
    QTest::newRow("0640 kept under umask 077") << 0640 << 077 << 0640;
    QTest::newRow("0755 kept") << 0755 << 022 << 0755;
    // A new file starts from 0666 less the umask: 022 leaves 0644, and 077 in the next row leaves
    // 0600.
    QTest::newRow("new file under umask 022") << -1 << 022 << 0644;
    QTest::newRow("new file under umask 077") << -1 << 077 << 0600;
}

void TestProfile::permissionsKept() {
    QFETCH(int, before);
    QFETCH(int, mask);
    QFETCH(int, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    if (before >= 0) {
        WriteBytes(path, "[A]\r\nx = 1\r\n");
        // Sets the mode exactly, since the one a file gets on creation depends on the umask this
        // process happens to have.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(before)), 0);
    }
    // The umask belongs to the whole process. It is restored before the result is checked, because
    // a failing QVERIFY returns at once and would leave it set for later tests.
    const mode_t saved = ::umask(static_cast<mode_t>(mask));
    const bool written = profile::WriteProfileSections(Std(path), {{"S", {"a = 1"}}});
    ::umask(saved);
    QVERIFY(written);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), after);
}

void TestProfile::writesThroughLinks_data() {
    // settings.ini is a link with the text `first`; data/hop.ini, when `second` is not empty,
    // is a link with that text. The file finally named is data/real.ini.
    QTest::addColumn<QString>("first");  // "@" stands for the temporary folder
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("exists");

    QTest::newRow("relative link") << "data/real.ini" << QString() << true;
    QTest::newRow("absolute link") << "@/data/real.ini" << QString() << true;
    QTest::newRow("link to a link, relative to its folder") << "data/hop.ini"
                                                            << "real.ini" << true;
    // The file the link names does not exist yet. It has to be created at the link's target, with
    // the link left in place.
    QTest::newRow("dangling link") << "data/real.ini" << QString() << false;
}

void TestProfile::writesThroughLinks() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("data"));
    // Done before the link is made, because `first` is also compared with the link's text at the
    // end.
    first.replace("@", dir.path());
    const QString link = dir.filePath("settings.ini");
    const QString real = dir.filePath("data/real.ini");
    QCOMPARE(::symlink(QFile::encodeName(first).constData(), QFile::encodeName(link).constData()),
             0);
    if (!second.isEmpty()) {
        // A relative link counts from the folder it lies in, so "real.ini" in data/hop.ini means
        // data/real.ini and not a file beside settings.ini.
        QCOMPARE(::symlink(QFile::encodeName(second).constData(),
                           QFile::encodeName(dir.filePath("data/hop.ini")).constData()),
                 0);
    }
    if (exists) {
        WriteBytes(real, "[A]\r\nx = 1\r\n");
    }

    QVERIFY(profile::WriteProfileSections(Std(link), {{"S", {"a = 1"}}}));
    QCOMPARE(ReadBytes(real),
             QByteArray(exists ? "[A]\r\nx = 1\r\n[S]\r\na = 1\r\n" : "[S]\r\na = 1\r\n"));
    // Renaming a new file over the link itself would have turned it into a regular file.
    QVERIFY(std::filesystem::is_symlink(Std(link)));
    QCOMPARE(QString::fromStdString(std::filesystem::read_symlink(Std(link)).string()), first);
    QCOMPARE(Listing(dir.path()), (QStringList{"data", "settings.ini"}));
    // Expects real.ini, and hop.ini when there is one. Another entry would be a new file left in
    // the target's folder.
    QCOMPARE(Listing(dir.filePath("data")).size(), second.isEmpty() ? 1 : 2);
}

// The write is tried without root's rights, because root may write a file whatever its mode bits
// say and 0444 would prove nothing.
void TestProfile::readOnlyFileKept() {
    const auto body = [](const QString& folder) {
        const std::string path = Std(QDir(folder).filePath(kFileName));
        // Cleared first, so that a value left by an earlier call cannot pass for the writer's own.
        errno = 0;
        QVERIFY(!profile::WriteProfileSections(path, {{"A", {"x = 2"}}}));
        QCOMPARE(errno, EACCES);
        QCOMPARE(Read(path).ReadInt("A", "x", 0), 1);
    };
    // On this path only the body runs, in the folder the parent has prepared; making a new folder
    // or checking the outcome here would repeat the parent's work.
    if (unprivileged::InChild()) {
        body(unprivileged::ChildFolder());
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    const QByteArray before("[A]\r\nx = 1\r\n");
    WriteBytes(path, before);
    // The folder itself may be written, so a rename could replace the file; it must not.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    unprivileged::Run("readOnlyFileKept", dir.path(), body);
    // A failed check inside the body returns from the body alone, so the failure has to be asked
    // for here before going on.
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(ReadBytes(path), before);
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::notRegularFileKept_data() {
    QTest::addColumn<bool>("fifo");  // otherwise a folder takes the file's place
    QTest::addColumn<int>("reason");
    QTest::newRow("folder") << false << EISDIR;
    QTest::newRow("FIFO") << true << EACCES;
}

void TestProfile::notRegularFileKept() {
    QFETCH(bool, fifo);
    QFETCH(int, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(fifo ? ::mkfifo(name.constData(), 0666) : ::mkdir(name.constData(), 0777), 0);

    errno = 0;
    QVERIFY(!profile::WriteProfileSections(Std(path), {{"A", {"x = 2"}}}));
    QCOMPARE(errno, reason);
    // The reader must give the fallback without getting stuck: a plain blocking open of a FIFO for
    // reading waits until some process opens it for writing.
    QCOMPARE(Read(Std(path)).ReadInt("A", "x", 7), 7);
    struct stat info {};
    QCOMPARE(::lstat(name.constData(), &info), 0);
    // Checks that the folder or FIFO is still there itself and was not replaced by a regular file.
    QVERIFY(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::unwalkableWaySaysWhy_data() {
    // The file is asked for at `name` in a folder that holds a file `plain`, a folder `sub` and
    // a link `loop` to itself.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("reason");
    QTest::newRow("a file on the way") << "plain/test.ini" << ENOTDIR;
    QTest::newRow("a folder on the way is missing") << "gone/test.ini" << ENOENT;
    QTest::newRow("a link to itself") << "loop" << ELOOP;
    QTest::newRow("a link on the way to itself") << "loop/test.ini" << ELOOP;
    // The path leads back to the temporary folder, so what would have to be written is a folder.
    QTest::newRow("the folder itself") << "sub/.." << EISDIR;
}

void TestProfile::unwalkableWaySaysWhy() {
    QFETCH(QString, name);
    QFETCH(int, reason);
    QTemporaryDir dir;
    WriteBytes(dir.filePath("plain"), "[A]\r\nx = 1\r\n");
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    // The link's text is its own name, so following it never arrives anywhere.
    QCOMPARE(::symlink("loop", Name(dir.filePath("loop")).constData()), 0);
    // Taken before the attempt, so that a folder or file created on the way to the target shows up
    // as a difference.
    const QStringList listing = Listing(dir.path());

    errno = 0;
    QVERIFY(!WriteOne(dir.filePath(name), "A", {"x = 2"}));
    QCOMPARE(errno, reason);
    QCOMPARE(Listing(dir.path()), listing);
    QCOMPARE(ReadBytes(dir.filePath("plain")), QByteArray("[A]\r\nx = 1\r\n"));
}

void TestProfile::failedWriteKeepsOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    const QByteArray before("[A]\r\nx = 1\r\n[KEYWORD]\r\nflag = 0\r\n[B]\r\ny = 2\r\n");
    WriteBytes(path, before);
    // Path and entries are turned into std types before the fork, so the child needs no Qt to use
    // them.
    const std::string target = Std(path);
    const std::vector<std::string> entries = ToEntries(LongKeywordEntries());

    // The child gets a file size limit far below the new file's size, so its write stops half
    // way with EFBIG. It only runs the writer: no Qt after the fork.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The new file needs more than 10000 bytes and may have 4096. SIGXFSZ has to be ignored as
        // well, since its default action kills the process before write can return EFBIG.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        // The exit code carries the result to the parent: 1 for a write that claimed success, 0
        // for a failure with EFBIG, 2 for any other failure. _exit skips the exit handlers and
        // buffered output copied from the parent.
        if (profile::WriteProfileSections(target, {{"KEYWORD", entries}})) {
            ::_exit(1);
        }
        ::_exit(errno == EFBIG ? 0 : 2);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Exit code 1 and death by a signal are caught here; what remains for the next check is code
    // 2, a failure with the wrong reason.
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) != 1, "the write did not report failure");
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the failure did not say EFBIG");
    QCOMPARE(ReadBytes(path), before);
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::lineBreaksAndNulRefused_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("entry");
    // Written as it stands, this value would start a [FONT] section above the real one. Since the
    // first section wins, the reader would no longer find size = 10.
    QTest::newRow("LF in a value") << QByteArray("KEYWORD") << QByteArray("key1 = WARN\n[FONT]");
    QTest::newRow("CR in a value") << QByteArray("KEYWORD") << QByteArray("key1 = a\rb");
    QTest::newRow("CR LF at the end") << QByteArray("KEYWORD") << QByteArray("key1 = a\r\n");
    QTest::newRow("NUL in a value") << QByteArray("KEYWORD") << Raw("key1 = a\0b");
    QTest::newRow("LF in a key") << QByteArray("KEYWORD") << QByteArray("ke\ny = 1");
    QTest::newRow("LF in the section name") << QByteArray("KEY\nWORD") << QByteArray("a = 1");
    // Section names follow the same rule as entries; Raw keeps the bytes after the NUL, so the
    // writer gets the whole name.
    QTest::newRow("NUL in the section name") << Raw("KEY\0WORD") << QByteArray("a = 1");
}

void TestProfile::lineBreaksAndNulRefused() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, entry);
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    const QByteArray before("[KEYWORD]\r\nkey1 = old\r\n[FONT]\r\nsize = 10\r\n");
    WriteBytes(path, before);
    // A good section in the same call goes unwritten too: the file changes whole or not at all.
    errno = 0;
    // The valid TAIL section comes first, so a writer that checked each section only when its turn
    // came could already have changed the file.
    const bool written = profile::WriteProfileSections(
        Std(path), {{"TAIL", {"line = 5"}}, {Std(section), {"flag = 1", Std(entry)}}});
    // Copied at once, because the checks that follow may call functions that change errno.
    const int why = errno;
    QVERIFY(!written);
    QCOMPARE(why, EINVAL);
    QCOMPARE(ReadBytes(path), before);
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::sectionsWrittenInOneReplacement() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    WriteBytes(path, "; mine\r\n[B]\r\nold = 1\r\n[X]\r\nkept = 1\r\n");
    const auto inodeOf = [&path] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    };
    // The old file still exists while its replacement is being written, so the two cannot share an
    // inode number. A different number afterwards shows a replacement, an equal one a rewrite in
    // place.
    const ino_t before = inodeOf();
    // Covers the three cases in one call: [B] exists and is replaced where it stands, while [A]
    // and [C] are new and go to the end in the order given, [C] as a bare section line.
    QVERIFY(profile::WriteProfileSections(
        Std(path), {{"A", {"a = 1"}}, {"B", {"b = 2", "c = 3"}}, {"C", {}}}));
    QCOMPARE(ReadBytes(path), QByteArray("; mine\r\n[B]\r\nb = 2\r\nc = 3\r\n[X]\r\nkept = "
                                         "1\r\n[A]\r\na = 1\r\n[C]\r\n"));
    // A new file took the old one's place.
    QVERIFY(inodeOf() != before);
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::abandonedNewFilesRemoved() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    WriteBytes(path, "[A]\r\nx = 1\r\n");
    // Near misses that must stay: no number, letters after the number, a further suffix, no
    // leading dot, another file's name. Only "." + file name + "." + digits up to the end counts
    // as a new file of the writer.
    const QStringList others{".test.ini.", ".test.ini.12x", ".test.ini.7.bak", "test.ini.5",
                             ".other.ini.5"};
    for (const QString& name : others) {
        WriteBytes(dir.filePath(name), "not a new file of ours");
    }
    WriteBytes(dir.filePath(".test.ini.123"), "left by a killed writer");
    // The number is the largest unsigned 64-bit value, so long numbers have to be recognised too.
    WriteBytes(dir.filePath(".test.ini.18446744073709551615"), "left too");
    // A writer that still runs holds a lock on its new file: that one stays.
    WriteBytes(dir.filePath(".test.ini.77"), "being written");
    // An flock lock belongs to this open file, not to the process. It therefore blocks the writer
    // although both run in the same process, and it must stay open until the write is over.
    const int busy = ::open(QFile::encodeName(dir.filePath(".test.ini.77")).constData(), O_RDONLY);
    QVERIFY(busy >= 0);
    QCOMPARE(::flock(busy, LOCK_EX), 0);

    QVERIFY(profile::WriteProfileSections(Std(path), {{"A", {"x = 2"}}}));
    ::close(busy);
    QStringList expected = others + QStringList{kFileName, ".test.ini.77"};
    // The names were put together in no particular order, while the comparison with Listing()
    // depends on it.
    expected.sort();
    QCOMPARE(Listing(dir.path()), expected);
    QCOMPARE(Read(Std(path)).ReadInt("A", "x", 0), 2);
}

void TestProfile::linkNotFollowed_data() {
    // test.ini is a link with the text `link`, owned by `linkOwner`; passwd, owned by
    // `targetOwner` with `targetMode`, holds x = 1 in [A]. When `hop` is set, hop is a link to
    // the folder itself, owned by nobody.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("linkOfNobody");
    QTest::addColumn<bool>("targetOfNobody");
    QTest::addColumn<int>("targetMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("hop");

    QTest::newRow("another user's link to a root file")
        << "passwd" << true << false << 0644 << 0755 << false;
    QTest::newRow("another user's link in a sticky world-writable folder")
        << "passwd" << true << false << 0600 << 01777 << false;
    QTest::newRow("absolute link of another user")
        << "@/passwd" << true << false << 0644 << 0755 << false;
    // Here the link belongs to root and only the target to someone else, so looking at the link's
    // owner alone is not enough.
    QTest::newRow("a link to another user's 0600 file")
        << "passwd" << false << true << 0600 << 0755 << false;
    // Nothing exists under the link's name, and nothing may be created there; the comparison of
    // listings would show made.ini.
    QTest::newRow("another user's dangling link")
        << "made.ini" << true << false << 0644 << 0755 << false;
    // Both test.ini and passwd belong to root. Only the link in the middle of the path is another
    // user's, so each step has to be checked and not just the last.
    QTest::newRow("a link through another user's folder link")
        << "hop/passwd" << false << false << 0644 << 0755 << true;
}

void TestProfile::linkNotFollowed() {
    QFETCH(QString, link);
    QFETCH(bool, linkOfNobody);
    QFETCH(bool, targetOfNobody);
    QFETCH(int, targetMode);
    QFETCH(int, folderMode);
    QFETCH(bool, hop);
    if (::geteuid() != 0) {
        QSKIP("only root can give links and files to another user");
    }
    QTemporaryDir dir;
    link.replace("@", dir.path());
    const QString path = dir.filePath(kFileName);
    const QString target = dir.filePath("passwd");
    const QByteArray before("root:x:0:0\r\n[A]\r\nx = 1\r\n");
    WriteBytes(target, before);
    QCOMPARE(::chmod(Name(target).constData(), mode_t(targetMode)), 0);
    if (targetOfNobody) {
        QCOMPARE(::chown(Name(target).constData(), unprivileged::kNobody, unprivileged::kNoGroup),
                 0);
    }
    QCOMPARE(::symlink(Name(link).constData(), Name(path).constData()), 0);
    if (linkOfNobody) {
        // lchown changes the link itself. chown would follow it and give away passwd instead, or
        // fail on the dangling link.
        QCOMPARE(::lchown(Name(path).constData(), unprivileged::kNobody, unprivileged::kNoGroup),
                 0);
    }
    if (hop) {
        const QByteArray hopPath = Name(dir.filePath("hop"));
        // The text "." makes hop lead back to the same folder, so hop/passwd is the passwd file
        // made above.
        QCOMPARE(::symlink(".", hopPath.constData()), 0);
        QCOMPARE(::lchown(hopPath.constData(), unprivileged::kNobody, unprivileged::kNoGroup), 0);
    }
    QCOMPARE(::chmod(Name(dir.path()).constData(), mode_t(folderMode)), 0);
    const QStringList listing = Listing(dir.path());
    const struct stat targetBefore = StatOf(target);

    // The file holds x = 1, so getting the fallback 7 shows that nothing was read through the
    // link.
    QCOMPARE(Read(Std(path)).ReadInt("A", "x", 7), 7);
    char value[16];
    Read(Std(path)).ReadString("A", "x", "none", value, sizeof value);
    QCOMPARE(QByteArray(value), QByteArray("none"));
    errno = 0;
    QVERIFY(!WriteOne(path, "S", {"a = 1"}));
    QCOMPARE(errno, EACCES);

    QCOMPARE(ReadBytes(target), before);
    const struct stat targetAfter = StatOf(target);
    // The same inode, owner and mode together show that the target was neither replaced nor
    // changed where it is.
    QCOMPARE(targetAfter.st_ino, targetBefore.st_ino);
    QCOMPARE(targetAfter.st_uid, targetBefore.st_uid);
    QCOMPARE(targetAfter.st_mode, targetBefore.st_mode);
    QCOMPARE(QString::fromStdString(std::filesystem::read_symlink(Std(path)).string()), link);
    QCOMPARE(Listing(dir.path()), listing);
}

void TestProfile::ownLinkFollowedForItsUser() {
    // A user who is not root keeps the settings in a dotfiles folder and links to them.
    const auto body = [](const QString& folder) {
        const QDir at(folder);
        // The body makes folder, file and link itself, so all of them belong to the user who then
        // reads and writes.
        QVERIFY(at.mkdir("dotfiles"));
        const QString real = at.filePath("dotfiles/real.ini");
        const QString path = at.filePath(kFileName);
        WriteBytes(real, "[A]\r\nx = 1\r\n");
        QCOMPARE(::symlink("dotfiles/real.ini", Name(path).constData()), 0);
        QCOMPARE(Read(Std(path)).ReadInt("A", "x", 7), 1);
        QVERIFY(WriteOne(path, "S", {"a = 1"}));
        QCOMPARE(ReadBytes(real), QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\n"));
        QVERIFY(std::filesystem::is_symlink(Std(path)));
        QCOMPARE(StatOf(real).st_uid, ::geteuid());
    };
    if (unprivileged::InChild()) {
        body(unprivileged::ChildFolder());
        return;
    }
    QTemporaryDir dir;
    // QTemporaryDir makes its folder for its owner alone, so it has to be opened before another
    // user can add entries.
    QCOMPARE(::chmod(Name(dir.path()).constData(), 0777), 0);
    unprivileged::Run("ownLinkFollowedForItsUser", dir.path(), body);
}

void TestProfile::replacedFileKeepsOwnerAndMode_data() {
    QTest::addColumn<bool>("ownerNobody");
    QTest::addColumn<bool>("groupNobody");
    QTest::addColumn<int>("mode");
    QTest::newRow("another user's file") << true << true << 0640;
    // Owner and group are carried over separately: this file stays root's while its group is
    // another one.
    QTest::newRow("a file of another group") << false << true << 0660;
    QTest::newRow("set-group-ID bit") << true << true << 02640;
}

void TestProfile::replacedFileKeepsOwnerAndMode() {
    QFETCH(bool, ownerNobody);
    QFETCH(bool, groupNobody);
    QFETCH(int, mode);
    if (::geteuid() != 0) {
        QSKIP("only root can give files to another user");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    WriteBytes(path, "[A]\r\nx = 1\r\n");
    const uid_t owner = ownerNobody ? unprivileged::kNobody : 0;
    const gid_t group = groupNobody ? unprivileged::kNoGroup : 0;
    QCOMPARE(::chown(Name(path).constData(), owner, group), 0);
    // Has to follow the chown, because changing the owner can clear the set-group-ID bit.
    QCOMPARE(::chmod(Name(path).constData(), mode_t(mode)), 0);
    const ino_t before = StatOf(path).st_ino;

    QVERIFY(WriteOne(path, "A", {"x = 2"}));
    const struct stat after = StatOf(path);
    // A new inode shows that the file was replaced, so the checks below are about values given to
    // a new file and not ones that were simply left alone.
    QVERIFY(after.st_ino != before);
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(after.st_gid, group);
    QCOMPARE(int(after.st_mode & 07777), mode);
    QCOMPARE(ReadBytes(path), QByteArray("[A]\r\nx = 2\r\n"));
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::ownerNotKeptMeansInPlace() {
    // nobody may write root's file and add files to its folder, but cannot give a new file to
    // root: the file is rewritten where it is and stays root's.
    const auto body = [](const QString& folder) {
        QVERIFY(WriteOne(QDir(folder).filePath(kFileName), "A", {"x = 2"}));
    };
    // Comes before the test for root: the body runs as a user who is not root and would otherwise
    // be skipped.
    if (unprivileged::InChild()) {
        body(unprivileged::ChildFolder());
        return;
    }
    if (::geteuid() != 0) {
        QSKIP("only root can make a file of another user");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    WriteBytes(path, "[A]\r\nx = 1\r\n");
    QCOMPARE(::chmod(Name(path).constData(), 0666), 0);
    QCOMPARE(::chmod(Name(dir.path()).constData(), 0777), 0);
    const ino_t before = StatOf(path).st_ino;
    unprivileged::Run("ownerNotKeptMeansInPlace", dir.path(), body);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(ReadBytes(path), QByteArray("[A]\r\nx = 2\r\n"));
    const struct stat after = StatOf(path);
    // The same inode shows a rewrite in place; a new file put there by nobody would also have
    // changed the owner.
    QCOMPARE(after.st_ino, before);
    QCOMPARE(after.st_uid, uid_t(0));
    QCOMPARE(int(after.st_mode & 07777), 0666);
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::swappedLinkCannotWin() {
    if (::geteuid() != 0) {
        QSKIP("only root can have another user swap links");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    const QString target = dir.filePath("etc/passwd");
    QVERIFY(QDir(dir.path()).mkdir("etc"));
    // Three numbers tell the outcomes of a read apart: 666 is root's file, 1 the other user's own
    // file, and 7 the fallback when neither was read.
    const QByteArray before("root:x:0:0\r\n[A]\r\nx = 666\r\n");
    WriteBytes(target, before);
    QCOMPARE(::chmod(Name(dir.path()).constData(), 0777), 0);
    // Made before the fork, so that the child only uses ready bytes.
    const QByteArray folder = Name(dir.path());

    // Another user puts a link to root's file and a file of its own in the settings file's
    // place, in turn, as fast as it can. No Qt runs in the child.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The group is changed before the user, because once root's user ID is gone the process
        // may no longer change its group. After the chdir all names below are relative to the
        // folder.
        if (::chdir(folder.constData()) != 0 ||
            ::setresgid(unprivileged::kNoGroup, unprivileged::kNoGroup, unprivileged::kNoGroup) !=
                0 ||
            ::setresuid(unprivileged::kNobody, unprivileged::kNobody, unprivileged::kNobody) != 0) {
            ::_exit(1);
        }
        // The array includes a closing NUL, which is why the write below takes sizeof kOwn - 1.
        static const char kOwn[] = "[A]\r\nx = 1\r\n";
        for (;;) {
            ::unlink("link.tmp");
            // The link is made under a spare name and renamed, so it takes the place of the
            // settings file in one step and the name is not missing in between.
            if (::symlink("etc/passwd", "link.tmp") != 0 || ::rename("link.tmp", kFileName) != 0) {
                ::_exit(1);
            }
            const int fd = ::open("file.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || ::write(fd, kOwn, sizeof kOwn - 1) < 0 || ::close(fd) != 0 ||
                ::rename("file.tmp", kFileName) != 0) {
                ::_exit(1);
            }
        }
    }
    // Takes over the child before the first check that can fail, so an early return from the test
    // still ends the endless loop.
    ForkedChild swapper(child);
    int written = 0;
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        // Successes are counted and not demanded: in a round that meets the link the writer is
        // right to refuse.
        written += WriteOne(path, "S", {"a = 1"}) ? 1 : 0;
        const int x = Read(Std(path)).ReadInt("A", "x", 7);
        read += x == 1 ? 1 : 0;
        QVERIFY2(x != 666, "root's file was read through the link");
    }
    // True only if the child was still swapping when the rounds ended; had it stopped earlier, the
    // later rounds would have tested nothing.
    QVERIFY2(swapper.Stop(), "the other user's swaps stopped early");
    QCOMPARE(ReadBytes(target), before);
    QCOMPARE(StatOf(target).st_uid, uid_t(0));
    qInfo("of 3000 rounds, %d wrote and %d read the other user's file", written, read);
}

void TestProfile::inPlaceRewrite_data() {
    // The folder takes no new file; the file may be written. disk: "" any room, "limit" a file
    // size limit of the old file's size, "tmpfs" a small file system filled up.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<QString>("disk");
    QTest::addColumn<QByteArray>("after");  // null: the old bytes stay
    QTest::addColumn<int>("error");         // why the write failed

    // These are 45 bytes, the size the "limit" row later allows the file to have.
    const QByteArray small("[A]\r\nx = 1\r\n[KEYWORD]\r\nflag = 0\r\n[B]\r\ny = 2\r\n");
    // Built from the same entries that the rows write, 10136 bytes in all, so it serves as the old
    // content of the first row and as the expected result of the second.
    QByteArray large("[A]\r\nx = 1\r\n[KEYWORD]\r\n");
    for (const QByteArray& entry : LongKeywordEntries()) {
        large += entry + "\r\n";
    }
    large += "[B]\r\ny = 2\r\n";
    // The file shrinks from 10136 to 45 bytes. Without a cut at the new length the tail of the old
    // content would stay behind the new one.
    QTest::newRow("shorter: cut to the new length")
        << large << QByteArrayList{"flag = 1"} << QString()
        << QByteArray("[A]\r\nx = 1\r\n[KEYWORD]\r\nflag = 1\r\n[B]\r\ny = 2\r\n") << 0;
    QTest::newRow("longer") << small << LongKeywordEntries() << QString() << large << 0;
    // The rewrite may not grow the file past its old 45 bytes, so it fails part of the way, and
    // the old content has to be there afterwards.
    QTest::newRow("longer past a file size limit")
        << small << LongKeywordEntries() << "limit" << QByteArray() << EFBIG;
    QTest::newRow("longer on a full disk")
        << small << LongKeywordEntries() << "tmpfs" << QByteArray() << ENOSPC;
}

void TestProfile::inPlaceRewrite() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArrayList, entries);
    QFETCH(QString, disk);
    QFETCH(QByteArray, after);
    QFETCH(int, error);
    // Shared by both paths and bound to the fetched row by reference, so it must run before this
    // function returns.
    const auto body = [&](const QString& folder) {
        const QString path = QDir(folder).filePath(kFileName);
        std::unique_ptr<FileSizeLimit> limit;
        if (disk == "limit") {
            // Declared outside the write's own scope so that the limit still holds during WriteOne
            // and ends with the body.
            limit = std::make_unique<FileSizeLimit>(rlim_t(before.size()));
        }
        const bool written = WriteOne(path, "KEYWORD", entries);
        // Kept before QCOMPARE and the end of `limit` can change errno.
        const int why = errno;
        QCOMPARE(written, !after.isNull());
        if (!written) {
            QCOMPARE(why, error);
        }
    };
    if (unprivileged::InChild()) {
        body(unprivileged::ChildFolder());
        return;
    }
    QTemporaryDir dir;
    QString folder = dir.path();
    // Declared after dir and so destroyed before it: the disk is unmounted first, and the
    // temporary folder can then be removed.
    std::unique_ptr<SmallDisk> small;
    if (disk == "tmpfs") {
        folder = dir.filePath("disk");
        small = std::make_unique<SmallDisk>(folder, "size=64k");
        if (!small->mounted()) {
            QSKIP("no file system can be mounted here");
        }
    }
    const QString path = QDir(folder).filePath(kFileName);
    WriteBytes(path, before);
    // Done after the settings file is written, since a full disk would have no room left for it.
    if (disk == "tmpfs") {
        FillDisk(folder);
    }
    QCOMPARE(::chmod(Name(path).constData(), 0666), 0);
    // Lets the other user pass through the temporary folder to reach the disk below it.
    QCOMPARE(::chmod(Name(dir.path()).constData(), 0755), 0);
    // Without the write bit the folder takes no new file, which leaves rewriting in place as the
    // only way. When no disk is mounted this is the same folder as above, so this mode has to come
    // last.
    QCOMPARE(::chmod(Name(folder).constData(), 0555), 0);
    const QStringList listing = Listing(folder);
    const ino_t inode = StatOf(path).st_ino;
    // Names the function together with its row, so that the body is run for the data of this row
    // and not for the whole table.
    unprivileged::Run(QTest::currentTestFunction() + QByteArray(":") + QTest::currentDataTag(),
                      folder, body);
    // Stands before the failure check, so the folder can be cleaned up on the early return too.
    QCOMPARE(::chmod(Name(folder).constData(), 0755), 0);
    if (QTest::currentTestFailed()) {
        return;
    }
    // A failed rewrite must leave the old bytes, and a null `after` stands for that case.
    QCOMPARE(ReadBytes(path), after.isNull() ? before : after);
    QCOMPARE(StatOf(path).st_ino, inode);
    QCOMPARE(Listing(folder), listing);
}

// Needs no display, as it sets up a QCoreApplication. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
