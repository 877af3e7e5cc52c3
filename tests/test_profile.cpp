#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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
#include <filesystem>
#include <string>
#include <vector>

#include "settings/profile.h"
#include "support/filebytes.h"
#include "support/unprivileged.h"

namespace {

constexpr char kFileName[] = "test.ini";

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
    return QByteArray(text, N - 1);
}

std::string Std(const QString& path) { return path.toStdString(); }

std::string Std(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Ten keys of 1000 bytes each: far beyond 8192 bytes for the section.
QByteArrayList LongKeywordEntries() {
    QByteArrayList entries{"flag = 1"};
    for (int slot = 1; slot <= 10; ++slot) {
        entries << "key" + QByteArray::number(slot) + " = " +
                       QByteArray(1000, static_cast<char>('a' + slot));
    }
    return entries;
}

}  // namespace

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
    void failedWriteKeepsOldFile();
    void lineBreaksAndNulRefused_data();
    void lineBreaksAndNulRefused();
    void sectionsWrittenInOneReplacement();
    void abandonedNewFilesRemoved();
};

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
    QTest::newRow("empty value") << QByteArray("[A]\r\nn = \r\n") << QByteArray("A")
                                 << QByteArray("n") << 0;
    QTest::newRow("not a number") << QByteArray("[A]\r\nn = abc\r\n") << QByteArray("A")
                                  << QByteArray("n") << 0;
    QTest::newRow("sign only") << QByteArray("[A]\r\nn = -\r\n") << QByteArray("A")
                               << QByteArray("n") << 0;
    QTest::newRow("blank after the sign")
        << QByteArray("[A]\r\nn = - 5\r\n") << QByteArray("A") << QByteArray("n") << 0;
    QTest::newRow("number then text")
        << QByteArray("[A]\r\nn = 12px\r\n") << QByteArray("A") << QByteArray("n") << 12;
    QTest::newRow("quoted") << QByteArray("[A]\r\nn = \"15\"\r\n") << QByteArray("A")
                            << QByteArray("n") << 15;
    QTest::newRow("largest") << QByteArray("[A]\r\nn = 2147483647\r\n") << QByteArray("A")
                             << QByteArray("n") << 2147483647;
    QTest::newRow("smallest") << QByteArray("[A]\r\nn = -2147483648\r\n") << QByteArray("A")
                              << QByteArray("n") << int(-2147483647 - 1);
    QTest::newRow("unsigned 32 bits wrap")
        << QByteArray("[A]\r\nn = 4294967295\r\n") << QByteArray("A") << QByteArray("n") << -1;
    QTest::newRow("NUL after the digits")
        << Raw("[A]\r\nn = 4\0\r\n") << QByteArray("A") << QByteArray("n") << 4;
    QTest::newRow("names ignore case") << QByteArray("[sEcTiOn]\r\nKeY = 3\r\n")
                                       << QByteArray("SECTION") << QByteArray("key") << 3;
    QTest::newRow("blanks in the section line")
        << QByteArray("  [ A ]  \r\nn = 4\r\n") << QByteArray("A") << QByteArray("n") << 4;
    QTest::newRow("absent key") << QByteArray("[A]\r\nm = 1\r\n") << QByteArray("A")
                                << QByteArray("n") << 7;
    QTest::newRow("absent section")
        << QByteArray("[B]\r\nn = 1\r\n") << QByteArray("A") << QByteArray("n") << 7;
    QTest::newRow("key of the next section") << QByteArray("[A]\r\nm = 1\r\n[B]\r\nn = 5\r\n")
                                             << QByteArray("A") << QByteArray("n") << 7;
    QTest::newRow("entry before every section")
        << QByteArray("n = 5\r\n[A]\r\n") << QByteArray("A") << QByteArray("n") << 7;
    QTest::newRow("comment") << QByteArray("[A]\r\n;n = 5\r\n") << QByteArray("A")
                             << QByteArray("n") << 7;
    QTest::newRow("comment after blanks")
        << QByteArray("[A]\r\n  ; n = 5\r\n") << QByteArray("A") << QByteArray("n") << 7;
    QTest::newRow("commented section line")
        << QByteArray(";[A]\r\nn = 5\r\n") << QByteArray("A") << QByteArray("n") << 7;
    QTest::newRow("line without equals sign")
        << QByteArray("[A]\r\nn\r\nn = 6\r\n") << QByteArray("A") << QByteArray("n") << 6;
    QTest::newRow("first key wins")
        << QByteArray("[A]\r\nN = 1\r\nn = 2\r\n") << QByteArray("A") << QByteArray("n") << 1;
    QTest::newRow("first section wins") << QByteArray("[A]\r\nm = 1\r\n[B]\r\n[a]\r\nn = 2\r\n")
                                        << QByteArray("A") << QByteArray("n") << 7;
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
    QCOMPARE(profile::ReadProfileInt(Std(path), Std(section), Std(key), 7), expected);
}

void TestProfile::readString_data() {
    QTest::addColumn<QByteArray>("file");  // null: no file at all
    QTest::addColumn<QByteArray>("key");   // in section A; the fallback is "default"
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain") << QByteArray("[A]\r\nk = hello\r\n") << QByteArray("k") << 1024
                           << QByteArray("hello");
    QTest::newRow("blanks dropped") << QByteArray("[A]\r\nk =   two words \t\r\n")
                                    << QByteArray("k") << 1024 << QByteArray("two words");
    QTest::newRow("double quotes dropped") << QByteArray("[A]\r\nk = \" padded \"\r\n")
                                           << QByteArray("k") << 1024 << QByteArray(" padded ");
    QTest::newRow("single quotes dropped")
        << QByteArray("[A]\r\nk = 'x'\r\n") << QByteArray("k") << 1024 << QByteArray("x");
    QTest::newRow("one pair of quotes only")
        << QByteArray("[A]\r\nk = \"\"x\"\"\r\n") << QByteArray("k") << 1024 << QByteArray("\"x\"");
    QTest::newRow("quotes that differ stay")
        << QByteArray("[A]\r\nk = \"x'\r\n") << QByteArray("k") << 1024 << QByteArray("\"x'");
    QTest::newRow("lone quote stays")
        << QByteArray("[A]\r\nk = \"\r\n") << QByteArray("k") << 1024 << QByteArray("\"");
    QTest::newRow("empty value") << QByteArray("[A]\r\nk = \r\n") << QByteArray("k") << 1024
                                 << QByteArray("");
    QTest::newRow("empty quotes") << QByteArray("[A]\r\nk = \"\"\r\n") << QByteArray("k") << 1024
                                  << QByteArray("");
    QTest::newRow("equals sign in the value")
        << QByteArray("[A]\r\nk = a=b\r\n") << QByteArray("k") << 1024 << QByteArray("a=b");
    QTest::newRow("lone CR in the value")
        << QByteArray("[A]\r\nk = a\rb\r\n") << QByteArray("k") << 1024 << QByteArray("a\rb");
    QTest::newRow("Shift-JIS bytes kept")
        << QByteArray("[A]\r\nk = \x83\x65\x83\x58\x83\x67\r\n") << QByteArray("k") << 1024
        << QByteArray("\x83\x65\x83\x58\x83\x67");
    QTest::newRow("only ASCII letters fold")
        << QByteArray("[A]\r\n\xc3\x89 = x\r\n") << QByteArray("\xc3\xa9") << 1024
        << QByteArray("default");
    QTest::newRow("absent key") << QByteArray("[A]\r\nj = 1\r\n") << QByteArray("k") << 1024
                                << QByteArray("default");
    QTest::newRow("missing file") << QByteArray() << QByteArray("k") << 1024
                                  << QByteArray("default");
    QTest::newRow("cut to size - 1")
        << QByteArray("[A]\r\nk = abcdef\r\n") << QByteArray("k") << 4 << QByteArray("abc");
    QTest::newRow("2000 bytes cut to 1023") << "[A]\r\nk = " + QByteArray(2000, 'x') + "\r\n"
                                            << QByteArray("k") << 1024 << QByteArray(1023, 'x');
    QTest::newRow("fallback cut too")
        << QByteArray("[A]\r\n") << QByteArray("k") << 4 << QByteArray("def");
    QTest::newRow("size 1") << QByteArray("[A]\r\nk = abc\r\n") << QByteArray("k") << 1
                            << QByteArray("");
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
    const std::size_t count = profile::ReadProfileString(
        Std(path), "A", Std(key), "default", buffer.data(), static_cast<std::size_t>(size));
    QCOMPARE(buffer.mid(size), QByteArray(kGuard, '#'));
    QCOMPARE(QByteArray(buffer.constData(), static_cast<qsizetype>(count)), expected);
    if (size > 0) {
        QCOMPARE(buffer.at(static_cast<qsizetype>(count)), '\0');
    }
}

void TestProfile::writeSection_data() {
    QTest::addColumn<QByteArray>("before");  // null: no file at all
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<QByteArray>("after");  // section S was written

    const QByteArrayList two{"a = 1", "b = 2"};
    QTest::newRow("creates a missing file")
        << QByteArray() << two << QByteArray("[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("empty file") << QByteArray("") << two << QByteArray("[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("replaces the section in place")
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\nold = 1\r\n;note\r\n\r\n[B]\r\ny = 2\r\n") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n[B]\r\ny = 2\r\n");
    QTest::newRow("other lines keep their bytes")
        << Raw(";top\n  [A]  \nx=1  \n[S]\r\nold=1\n[B]\ny =  2\n\xff\x00\n") << two
        << Raw(";top\n  [A]  \nx=1  \n[S]\r\na = 1\r\nb = 2\r\n[B]\ny =  2\n\xff\x00\n");
    QTest::newRow("section line kept as it is")
        << QByteArray(" [s ] \nold = 1\n") << two << QByteArray(" [s ] \na = 1\r\nb = 2\r\n");
    QTest::newRow("last section without line end")
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\nold = 1") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("section line ends the file")
        << QByteArray("[A]\r\nx = 1\r\n[S]") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("appends a new section")
        << QByteArray("[A]\r\nx = 1\r\n") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("appends after a last line without line end")
        << QByteArray("[A]\r\nx = 1") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("appends after a last line ending in CR")
        << QByteArray("[A]\r\nx = 1\r") << two
        << QByteArray("[A]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("commented section line is no section")
        << QByteArray(";[S]\r\nx = 1\r\n") << two
        << QByteArray(";[S]\r\nx = 1\r\n[S]\r\na = 1\r\nb = 2\r\n");
    QTest::newRow("only the first of two equal sections")
        << QByteArray("[S]\r\nold = 1\r\n[A]\r\n[S]\r\nold = 2\r\n") << two
        << QByteArray("[S]\r\na = 1\r\nb = 2\r\n[A]\r\n[S]\r\nold = 2\r\n");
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
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::writeThenRead() {
    QTemporaryDir dir;
    const std::string path = Std(dir.filePath(kFileName));
    const QByteArrayList keywords = LongKeywordEntries();
    QVERIFY(
        profile::WriteProfileSections(path, {{"SCREEN", {"left = -8", "right = -2147483648"}}}));
    QVERIFY(profile::WriteProfileSections(path, {{"KEYWORD", ToEntries(keywords)}}));
    QVERIFY(QFileInfo(dir.filePath(kFileName)).size() > 10000);

    QCOMPARE(profile::ReadProfileInt(path, "SCREEN", "left", 0), -8);
    QCOMPARE(profile::ReadProfileInt(path, "SCREEN", "right", 0), int(-2147483647 - 1));
    QCOMPARE(profile::ReadProfileInt(path, "KEYWORD", "flag", 0), 1);
    for (int slot = 1; slot <= 10; ++slot) {
        char value[1024];
        const QByteArray key = "key" + QByteArray::number(slot);
        profile::ReadProfileString(path, "KEYWORD", Std(key), "default", value, sizeof value);
        QCOMPARE(QByteArray(value), keywords.at(slot).mid(key.size() + 3));
    }
}

void TestProfile::permissionsKept_data() {
    QTest::addColumn<int>("before");  // -1: no file at all
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("after");

    QTest::newRow("0600 kept") << 0600 << 022 << 0600;
    QTest::newRow("0640 kept under umask 077") << 0640 << 077 << 0640;
    QTest::newRow("0755 kept") << 0755 << 022 << 0755;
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
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(before)), 0);
    }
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
    QTest::newRow("dangling link") << "data/real.ini" << QString() << false;
}

void TestProfile::writesThroughLinks() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("data"));
    first.replace("@", dir.path());
    const QString link = dir.filePath("settings.ini");
    const QString real = dir.filePath("data/real.ini");
    QCOMPARE(::symlink(QFile::encodeName(first).constData(), QFile::encodeName(link).constData()),
             0);
    if (!second.isEmpty()) {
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
    QVERIFY(std::filesystem::is_symlink(Std(link)));
    QCOMPARE(QString::fromStdString(std::filesystem::read_symlink(Std(link)).string()), first);
    QCOMPARE(Listing(dir.path()), (QStringList{"data", "settings.ini"}));
    QCOMPARE(Listing(dir.filePath("data")).size(), second.isEmpty() ? 1 : 2);
}

void TestProfile::readOnlyFileKept() {
    const auto body = [](const QString& folder) {
        const std::string path = Std(QDir(folder).filePath(kFileName));
        QVERIFY(!profile::WriteProfileSections(path, {{"A", {"x = 2"}}}));
        QCOMPARE(profile::ReadProfileInt(path, "A", "x", 0), 1);
    };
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
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(ReadBytes(path), before);
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::notRegularFileKept_data() {
    QTest::addColumn<bool>("fifo");  // otherwise a folder takes the file's place
    QTest::newRow("folder") << false;
    QTest::newRow("FIFO") << true;
}

void TestProfile::notRegularFileKept() {
    QFETCH(bool, fifo);
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(fifo ? ::mkfifo(name.constData(), 0666) : ::mkdir(name.constData(), 0777), 0);

    QVERIFY(!profile::WriteProfileSections(Std(path), {{"A", {"x = 2"}}}));
    QCOMPARE(profile::ReadProfileInt(Std(path), "A", "x", 7), 7);
    struct stat info {};
    QCOMPARE(::lstat(name.constData(), &info), 0);
    QVERIFY(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::failedWriteKeepsOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    const QByteArray before("[A]\r\nx = 1\r\n[KEYWORD]\r\nflag = 0\r\n[B]\r\ny = 2\r\n");
    WriteBytes(path, before);
    const std::string target = Std(path);
    const std::vector<std::string> entries = ToEntries(LongKeywordEntries());

    // The child gets a file size limit far below the new file's size, so its write stops half
    // way with EFBIG. It only runs the writer: no Qt after the fork.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        ::_exit(profile::WriteProfileSections(target, {{"KEYWORD", entries}}) ? 1 : 0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the write did not report failure");
    QCOMPARE(ReadBytes(path), before);
    QCOMPARE(Listing(dir.path()), QStringList{kFileName});
}

void TestProfile::lineBreaksAndNulRefused_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("LF in a value") << QByteArray("KEYWORD") << QByteArray("key1 = WARN\n[FONT]");
    QTest::newRow("CR in a value") << QByteArray("KEYWORD") << QByteArray("key1 = a\rb");
    QTest::newRow("CR LF at the end") << QByteArray("KEYWORD") << QByteArray("key1 = a\r\n");
    QTest::newRow("NUL in a value") << QByteArray("KEYWORD") << Raw("key1 = a\0b");
    QTest::newRow("LF in a key") << QByteArray("KEYWORD") << QByteArray("ke\ny = 1");
    QTest::newRow("LF in the section name") << QByteArray("KEY\nWORD") << QByteArray("a = 1");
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
    QVERIFY(!profile::WriteProfileSections(
        Std(path), {{"TAIL", {"line = 5"}}, {Std(section), {"flag = 1", Std(entry)}}}));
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
    const ino_t before = inodeOf();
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
    const QStringList others{".test.ini.", ".test.ini.12x", ".test.ini.7.bak", "test.ini.5",
                             ".other.ini.5"};
    for (const QString& name : others) {
        WriteBytes(dir.filePath(name), "not a new file of ours");
    }
    WriteBytes(dir.filePath(".test.ini.123"), "left by a killed writer");
    WriteBytes(dir.filePath(".test.ini.18446744073709551615"), "left too");
    // A writer that still runs holds a lock on its new file: that one stays.
    WriteBytes(dir.filePath(".test.ini.77"), "being written");
    const int busy = ::open(QFile::encodeName(dir.filePath(".test.ini.77")).constData(), O_RDONLY);
    QVERIFY(busy >= 0);
    QCOMPARE(::flock(busy, LOCK_EX), 0);

    QVERIFY(profile::WriteProfileSections(Std(path), {{"A", {"x = 2"}}}));
    ::close(busy);
    QStringList expected = others + QStringList{kFileName, ".test.ini.77"};
    expected.sort();
    QCOMPARE(Listing(dir.path()), expected);
    QCOMPARE(profile::ReadProfileInt(Std(path), "A", "x", 0), 2);
}

QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
