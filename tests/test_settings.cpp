#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/CQuorvelApp.h"
#include "desktop/messagebox.h"
#include "settings/SettingsFile.h"
#include "support/filebytes.h"
#include "support/filesizelimit.h"
#include "support/modal.h"
#include "support/testmain.h"
#include "support/unprivileged.h"

namespace {

// Compared byte for byte with what the store writes, so the order of sections and keys, the CRLF
// line ends and the blank after the equals sign of an empty keyword all count.
const QByteArray kDefaultFile =
    "[COLOR]\r\n"
    "fgcolor = 0\r\n"
    "bgcolor = 16777215\r\n"
    "linecolor = 0\r\n"
    "keycolor = 255\r\n"
    "[TAIL]\r\n"
    "line = 100\r\n"
    "[SCREEN]\r\n"
    "left = 0\r\n"
    "right = 640\r\n"
    "top = 0\r\n"
    "bottom = 480\r\n"
    "[KEYWORD]\r\n"
    "flag = 0\r\n"
    "key1 = \r\n"
    "key2 = \r\n"
    "key3 = \r\n"
    "key4 = \r\n"
    "key5 = \r\n"
    "key6 = \r\n"
    "key7 = \r\n"
    "key8 = \r\n"
    "key9 = \r\n"
    "key10 = \r\n"
    "[FONT]\r\n"
    "size = 10\r\n";

// The record that kDefaultFile stands for, as Summary prints it. The rectangle is in the order
// left, top, right, bottom, while the file has left, right, top, bottom.
const QByteArray kDefaultSummary =
    "text=0 back=16777215 lineNo=0 key=255 tail=100 rect=0,0,640,480 filter=0 font=10 "
    "kw=[][][][][][][][][][]";

// A complete file in which every value differs from the built-in defaults.
const QByteArray kOwnFile =
    "[COLOR]\r\n"
    "fgcolor = 1\r\n"
    "bgcolor = 2\r\n"
    "linecolor = 3\r\n"
    "keycolor = 4\r\n"
    "[TAIL]\r\n"
    "line = 50\r\n"
    "[SCREEN]\r\n"
    "left = 10\r\n"
    "right = 810\r\n"
    "top = 20\r\n"
    "bottom = 620\r\n"
    "[KEYWORD]\r\n"
    "flag = 1\r\n"
    "key1 = alpha\r\n"
    "key2 = beta\r\n"
    "key3 = gamma\r\n"
    "key4 = \r\n"
    "key5 = \r\n"
    "key6 = \r\n"
    "key7 = \r\n"
    "key8 = \r\n"
    "key9 = \r\n"
    "key10 = \r\n"
    "[FONT]\r\n"
    "size = 12\r\n";

// The record for kOwnFile: left 10, right 810, top 20 and bottom 620 become rect=10,20,810,620.
const QByteArray kOwnSummary =
    "text=1 back=2 lineNo=3 key=4 tail=50 rect=10,20,810,620 filter=1 font=12 "
    "kw=[alpha][beta][gamma][][][][][][][]";

// Both texts are compared whole with what the boxes show, so a change of wording in the program
// has to be made here as well.
constexpr char kWarning[] = "設定ファイルが作成できませんでした";
constexpr char kStartDirFailure[] = "起動ディレクトリ読み出し失敗";

// Every field of the record but szStartDir, in one line that a failing compare shows whole.
QByteArray Summary(const SETTINGS_DATA& data) {
    QByteArray summary =
        "text=" + QByteArray::number(data.crText) + " back=" + QByteArray::number(data.crBack) +
        " lineNo=" + QByteArray::number(data.crLineNo) +
        " key=" + QByteArray::number(data.crKeyword) +
        " tail=" + QByteArray::number(data.nTailLines) + " rect=" + QByteArray::number(data.nLeft) +
        "," + QByteArray::number(data.nTop) + "," + QByteArray::number(data.nRight) + "," +
        QByteArray::number(data.nBottom) + " filter=" + QByteArray::number(data.bFilter) +
        " font=" + QByteArray::number(data.nFontSize) + " kw=";
    // The length is looked for within kKeywordSize bytes only, so a slot without a terminator is
    // not read past its end.
    for (const auto& slot : data.szKeyword) {
        summary +=
            "[" + QByteArray(slot, static_cast<qsizetype>(::strnlen(slot, kKeywordSize))) + "]";
    }
    return summary;
}

// The lines of the section name in file, from its section line up to the next one.
QByteArray SectionOf(const QByteArray& file, const char* name) {
    const qsizetype begin = file.indexOf("[" + QByteArray(name) + "]");
    const qsizetype end = file.indexOf('[', begin + 1);
    return file.mid(begin, end < 0 ? -1 : end - begin);
}

// The line of key in kOwnFile, without its line end.
QByteArray OwnLine(const QByteArray& key) {
    const qsizetype begin = kOwnFile.indexOf("\n" + key + " = ") + 1;
    return kOwnFile.mid(begin, kOwnFile.indexOf('\r', begin) - begin);
}

// The field of kOwnSummary, with the blank or comma after its value.
QByteArray OwnField(const QByteArray& field) {
    const qsizetype begin = kOwnSummary.indexOf(field + "=");
    qsizetype end = begin + field.size() + 1;
    while (kOwnSummary[end] != ' ' && kOwnSummary[end] != ',') {
        ++end;
    }
    return kOwnSummary.mid(begin, end + 1 - begin);
}

// Works on a copy, because replace changes the array it is called on. It swaps every match, so the
// text to replace must occur once in kOwnFile; text that does not occur leaves the file unchanged
// without any error.
QByteArray Own(const QByteArray& from, const QByteArray& to) {
    return QByteArray(kOwnFile).replace(from, to);
}

// The counterpart of Own for the expected record. A row that changes a value with Own changes the
// same value here, unless the store is expected to turn it into something else.
QByteArray OwnSummary(const QByteArray& from, const QByteArray& to) {
    return QByteArray(kOwnSummary).replace(from, to);
}

QString IniIn(const QString& folder) { return QDir(folder).filePath("Quorvel.ini"); }

// Changes the directory of the whole process, which is why cleanup has to undo it.
bool Enter(const QString& folder) { return ::chdir(QFile::encodeName(folder).constData()) == 0; }

// A failed compare marks the test as failed but returns from this helper only, so the caller
// carries on.
void SetMode(const QString& path, mode_t mode) {
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The settings of one run of the program in the current directory, as the application keeps
// them: loaded, with the warnings of the start, when made; written, with the warnings of the
// end, when destroyed.
class Run {
  public:
    Run() { CQuorvelApp::Instance()->LoadSettings(); }
    ~Run() { CQuorvelApp::Instance()->ExitInstance(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Whether there are settings: the start-up folder could be read.
    bool Ready() const { return CQuorvelApp::Instance()->m_setting.has_value(); }
    // The settings; only while Ready.
    SETTINGS_DATA& Setting() { return *CQuorvelApp::Instance()->m_setting; }
};

// The warning that the settings file in the current directory was not written, for the reason
// error (an errno value): the warning's line, then the file's path and the system's reason.
void CheckWarning(const SeenBox& box, int error) {
    QCOMPARE(box.text, QString::fromUtf8(kWarning) + u'\n' + IniIn(QDir::currentPath()) + ": " +
                           QString::fromLocal8Bit(std::strerror(error)));
    QCOMPARE(box.caption, QString::fromUtf8("警告"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(!box.hasOwner);
}

// In folder, which holds kOwnFile: starts a run, checks that it loaded that file without a
// word, sets 77 lines and ends the run, which saves. boxes: the boxes seen meanwhile.
void SaveSeventySevenLines(const QString& folder, QList<SeenBox>& boxes) {
    QVERIFY(Enter(folder));
    BoxCatcher catcher;
    {
        Run run;
        QVERIFY(run.Ready());
        QCOMPARE(Summary(run.Setting()), kOwnSummary);
        QVERIFY(catcher.boxes.isEmpty());
        SETTINGS_DATA data = run.Setting();
        data.nTailLines = 77;
        run.Setting() = data;
    }
    boxes = catcher.boxes;
}

// Folder names for a start-up directory longer than the settings can hold.
constexpr int kDeepLevels = 20;
// Twenty levels of 250 bytes and a slash make 5020 bytes, more than the 4096 that Linux takes as a
// path in one call, while each name stays below the usual limit of 255.
const QByteArray kDeepName(250, 'd');

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void setDefault();
    void loadFileSaysWhyItGaveNothing_data();
    void loadFileSaysWhyItGaveNothing();
    void foreignLinesKeptFromLoadToSave();
    void firstStart();
    void load_data();
    void load();
    void saveKeepsOtherSections();
    void writtenOnlyAtDestruction();
    void keywordSectionOver8192();
    void startDirLongerThan309();
    void fileNamedByFullPath();
    void unusableStartDir_data();
    void unusableStartDir();
    void readOnlyFile();
    void unwritableFolder();
    void unwritableFolderWritableFile();
    void fileFaults_data();
    void fileFaults();
    void killedSaveLeavesOldOrNewFile();
    void linkedSettingsFile_data();
    void linkedSettingsFile();

  private:
    // The raw bytes from getcwd, kept unconverted so that chdir gets back exactly the same name.
    QByteArray m_savedDir;
};

void TestSettings::init() {
    // With a null buffer, getcwd allocates one of the needed size, which the caller has to free.
    // It fails if the current directory no longer exists.
    char* dir = ::getcwd(nullptr, 0);
    QVERIFY(dir);
    m_savedDir = dir;
    std::free(dir);
}

// Runs after a failed test too. Without it the process would stay in a temporary folder that is
// already deleted, and getcwd in the next init would fail.
void TestSettings::cleanup() { QVERIFY(::chdir(m_savedDir.constData()) == 0); }

void TestSettings::setDefault() {
    QTemporaryDir dir;
    const QByteArray start = QFile::encodeName(dir.path());
    SETTINGS_DATA scrambled;
    std::memset(&scrambled, 0x5A, sizeof scrambled);
    std::memcpy(scrambled.szStartDir, start.constData(),
                static_cast<std::size_t>(start.size()) + 1);

    settings::SetDefault(scrambled);
    QCOMPARE(Summary(scrambled), kDefaultSummary);
    QCOMPARE(QByteArray(scrambled.szStartDir), start);
}

void TestSettings::loadFileSaysWhyItGaveNothing_data() {
    QTest::addColumn<QString>("setting");  // what stands at Quorvel.ini
    QTest::addColumn<QByteArray>("file");  // the bytes of a file there
    QTest::addColumn<settings::LoadError>("error");
    QTest::addColumn<QByteArray>("summary");
    QTest::newRow("own values") << "file" << kOwnFile << settings::LoadError::None << kOwnSummary;
    QTest::newRow("missing") << "missing" << QByteArray() << settings::LoadError::NoFile
                             << kDefaultSummary;
    QTest::newRow("folder") << "folder" << QByteArray() << settings::LoadError::NoFile
                            << kDefaultSummary;
    QTest::newRow("bottom missing: nothing read survives")
        << "file" << Own("bottom = 620\r\n", "") << settings::LoadError::NoWindowRect
        << kDefaultSummary;
}

void TestSettings::loadFileSaysWhyItGaveNothing() {
    QFETCH(QString, setting);
    QFETCH(QByteArray, file);
    QFETCH(settings::LoadError, error);
    QFETCH(QByteArray, summary);
    QTemporaryDir dir;
    const QString ini = IniIn(dir.path());
    if (setting == "file") {
        WriteBytes(ini, file);
    } else if (setting == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("Quorvel.ini"));
    }
    const settings::LoadedSettings loaded = settings::LoadFile(ini.toStdString());
    QCOMPARE(loaded.error, error);
    QCOMPARE(Summary(loaded.data), summary);
    // Reading writes nothing, not even the defaults: when to is the application's choice.
    QCOMPARE(Listing(dir.path()),
             setting == "missing" ? QStringList() : QStringList{"Quorvel.ini"});
    if (setting == "file") {
        QCOMPARE(ReadBytes(ini), file);
    }
}

// The file read once gives the value; written back from it, every line it held that is not
// one of the values stays as it was, and a section of ours keeps its place and its line.
void TestSettings::foreignLinesKeptFromLoadToSave() {
    QTemporaryDir dir;
    const QString ini = IniIn(dir.path());
    const QByteArray before =
        "; kept by hand\r\n[OTHER]\nnote = kept\n" +
        Own("[TAIL]\r\n", "[TAIL]\r\n; the lines shown\r\n").replace("[FONT]", "[font]") +
        "[LAST]\r\nx = 1";
    WriteBytes(ini, before);
    const settings::LoadedSettings loaded = settings::LoadFile(ini.toStdString());
    QCOMPARE(loaded.error, settings::LoadError::None);
    QCOMPARE(Summary(loaded.data), kOwnSummary);
    QCOMPARE(QByteArray(loaded.data.szStartDir), QByteArray());
    QVERIFY(!settings::SaveFile(ini.toStdString(), loaded.data));
    // A section is written whole: only the comment inside one of ours goes.
    QCOMPARE(ReadBytes(ini), QByteArray(before).replace("; the lines shown\r\n", ""));
}

void TestSettings::firstStart() {
    QTemporaryDir dir;
    QVERIFY(Enter(dir.path()));
    BoxCatcher catcher;
    {
        Run run;
        QVERIFY(run.Ready());
        QCOMPARE(QByteArray(run.Setting().szStartDir), QFile::encodeName(dir.path()));
        QCOMPARE(Summary(run.Setting()), kDefaultSummary);
        QCOMPARE(ReadBytes(IniIn(dir.path())), kDefaultFile);
    }
    QCOMPARE(ReadBytes(IniIn(dir.path())), kDefaultFile);
    QCOMPARE(Listing(dir.path()), QStringList{"Quorvel.ini"});
    QVERIFY(catcher.boxes.isEmpty());
}

void TestSettings::load_data() {
    QTest::addColumn<QByteArray>("file");     // null: no file at all
    QTest::addColumn<QByteArray>("started");  // the file once the run has started; null: unchanged
    QTest::addColumn<QByteArray>("summary");  // the settings the run, and so the window, holds
    QTest::addColumn<QByteArray>("saved");    // the file once the run has ended; null: started

    const QByteArray screen =
        "[SCREEN]\r\nleft = 10\r\nright = 810\r\ntop = 20\r\nbottom = 620\r\n";
    const QByteArray defaultScreen = SectionOf(kDefaultFile, "SCREEN");
    // A rejected file gets the defaults section by section, so a missing section comes last.
    const QByteArray screenLast =
        QByteArray(kDefaultFile).replace(defaultScreen, "") + defaultScreen;
    const QByteArray ownRect = "rect=10,20,810,620";
    const QByteArray defaultsInOwnRect =
        QByteArray(kDefaultSummary).replace("rect=0,0,640,480", ownRect);
    const QByteArray none;
    const auto row = [](const char* name, const QByteArray& file, const QByteArray& started,
                        const QByteArray& summary, const QByteArray& saved) {
        QTest::newRow(name) << file << started << summary << saved;
    };
    // A file of its own whose one line from becomes to; it reads as the own values with
    // summaryFrom replaced by summaryTo, and is saved with the line savedTo instead.
    const auto own = [&row, &none](const char* name, const QByteArray& from, const QByteArray& to,
                                   const QByteArray& summaryFrom, const QByteArray& summaryTo,
                                   const QByteArray& savedTo) {
        row(name, Own(from, to), none, OwnSummary(summaryFrom, summaryTo), Own(from, savedTo));
    };
    // The own file with the line `key = written`: it reads as the own values with read in the
    // summary's field, and is saved with the line `key = read`.
    const auto value = [&own](const char* name, const QByteArray& key, const QByteArray& field,
                              const QByteArray& written, const QByteArray& read) {
        const QByteArray line = OwnLine(key);
        const QByteArray shown = OwnField(field);
        own(name, line, key + " = " + written, shown, field + "=" + read + shown.back(),
            key + " = " + read);
    };

    row("own values", kOwnFile, none, kOwnSummary, none);

    // A file without a complete window rectangle is replaced by the defaults.
    row("missing file", none, kDefaultFile, kDefaultSummary, none);
    row("empty file", "", kDefaultFile, kDefaultSummary, none);
    row("no SCREEN section", Own(screen, ""), screenLast, kDefaultSummary, none);
    row("bottom missing", Own("bottom = 620\r\n", ""), kDefaultFile, kDefaultSummary, none);
    row("left = -1000", Own("left = 10", "left = -1000"), kDefaultFile, kDefaultSummary, none);
    own("left = -8", "left = 10", "left = -8", "rect=10,", "rect=-8,", "left = -8");

    // Missing sections and keys take the built-in defaults, and the save adds them: a missing
    // section at the end of the file, a missing key in its section.
    const QByteArray issueKeywords = "[KEYWORD]\r\nflag = 1\r\nkey1 = ERROR\r\n";
    row("only the four SCREEN keys", screen, none, defaultsInOwnRect,
        screen + SectionOf(kDefaultFile, "COLOR") + SectionOf(kDefaultFile, "TAIL") +
            SectionOf(kDefaultFile, "KEYWORD") + SectionOf(kDefaultFile, "FONT"));
    row("SCREEN, the filter and one keyword", screen + issueKeywords, none,
        QByteArray(defaultsInOwnRect)
            .replace("filter=0", "filter=1")
            .replace("kw=[]", "kw=[ERROR]"),
        screen +
            SectionOf(kDefaultFile, "KEYWORD")
                .replace("flag = 0", "flag = 1")
                .replace("key1 = \r\n", "key1 = ERROR\r\n") +
            SectionOf(kDefaultFile, "COLOR") + SectionOf(kDefaultFile, "TAIL") +
            SectionOf(kDefaultFile, "FONT"));
    const QByteArray ownColors = "text=1 back=2 lineNo=3 key=4";
    const QByteArray defaultColors = "text=0 back=16777215 lineNo=0 key=255";
    row("no COLOR section", Own(SectionOf(kOwnFile, "COLOR"), ""), none,
        OwnSummary(ownColors, defaultColors),
        Own(SectionOf(kOwnFile, "COLOR"), "") + SectionOf(kDefaultFile, "COLOR"));
    row("COLOR without keys", Own(SectionOf(kOwnFile, "COLOR"), "[COLOR]\r\n"), none,
        OwnSummary(ownColors, defaultColors),
        Own(SectionOf(kOwnFile, "COLOR"), SectionOf(kDefaultFile, "COLOR")));
    own("bgcolor absent", "bgcolor = 2\r\n", "", "back=2", "back=16777215",
        "bgcolor = 16777215\r\n");
    row("no TAIL section", Own(SectionOf(kOwnFile, "TAIL"), ""), none,
        OwnSummary("tail=50", "tail=100"),
        Own(SectionOf(kOwnFile, "TAIL"), "") + SectionOf(kDefaultFile, "TAIL"));
    own("line absent", "line = 50\r\n", "", "tail=50", "tail=100", "line = 100\r\n");
    row("no KEYWORD section", Own(SectionOf(kOwnFile, "KEYWORD"), ""), none,
        OwnSummary("filter=1", "filter=0").replace("[alpha][beta][gamma]", "[][][]"),
        Own(SectionOf(kOwnFile, "KEYWORD"), "") + SectionOf(kDefaultFile, "KEYWORD"));
    own("flag absent", "flag = 1\r\n", "", "filter=1", "filter=0", "flag = 0\r\n");
    own("key3 absent", "key3 = gamma\r\n", "", "[gamma]", "[]", "key3 = \r\n");
    own("size absent", "size = 12\r\n", "", "font=12", "font=10", "size = 10\r\n");
    row("no FONT section", Own(SectionOf(kOwnFile, "FONT"), ""), none,
        OwnSummary("font=12", "font=10"), Own("size = 12", "size = 10"));

    // Values as they are written by hand.
    own("flag = 0", "flag = 1", "flag = 0", "filter=1", "filter=0", "flag = 0");
    own("flag = 2", "flag = 1", "flag = 2", "filter=1", "filter=0", "flag = 0");
    own("key3 empty", "key3 = gamma", "key3 = ", "[gamma]", "[]", "key3 = ");
    own("blanks around a keyword", "key1 = alpha", "key1 =  \t two words \t ", "[alpha]",
        "[two words]", "key1 = two words");
    own("2000-byte keyword", "key1 = alpha", "key1 = " + QByteArray(2000, 'x'), "[alpha]",
        "[" + QByteArray(1023, 'x') + "]", "key1 = " + QByteArray(1023, 'x'));
    own("quoted number", "line = 50", "line = \"300\"", "tail=50", "tail=300", "line = 300");
    row("extra key", Own("line = 50\r\n", "line = 50\r\nspeed = 3\r\n"), none, kOwnSummary,
        kOwnFile);
    row("extra section", Own("[FONT]", "[OTHER]\r\nleft = -1000\r\nsize = 1\r\n[FONT]"), none,
        kOwnSummary, none);

    // Out of range: brought to the nearest value in range.
    value("line = 0", "line", "tail", "0", "0");
    value("line = 10000", "line", "tail", "10000", "10000");
    value("line = 10001", "line", "tail", "10001", "10000");
    value("line = 999999", "line", "tail", "999999", "10000");
    value("line beyond 32 bits", "line", "tail", "4294967396", "10000");
    value("line = -5", "line", "tail", "-5", "0");
    value("size = 6", "size", "font", "6", "6");
    value("size = 24", "size", "font", "24", "24");
    value("size = 25", "size", "font", "25", "24");
    value("size = 500", "size", "font", "500", "24");
    value("size = 5", "size", "font", "5", "6");
    value("size = 0", "size", "font", "0", "6");
    value("size = -3", "size", "font", "-3", "6");
    value("size = 100 is the default size", "size", "font", "100", "10");
    value("white", "fgcolor", "text", "16777215", "16777215");
    value("colour above 24 bits", "fgcolor", "text", "16777216", "0");
    value("colour -1", "fgcolor", "text", "-1", "16777215");
    value("colour -5", "bgcolor", "back", "-5", "16777211");
    value("colour beyond 32 bits", "keycolor", "key", "4294967295", "16777215");

    // Not numbers: read as 0, then brought into range.
    value("line = many", "line", "tail", "many", "0");
    value("line = 12abc", "line", "tail", "12abc", "12");
    value("size = big", "size", "font", "big", "6");
    value("size empty", "size", "font", "", "6");
    value("bgcolor = white", "bgcolor", "back", "white", "0");
    value("flag = on", "flag", "filter", "on", "0");
    value("left = x", "left", "rect", "x", "0");
}

void TestSettings::load() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, started);
    QFETCH(QByteArray, summary);
    QFETCH(QByteArray, saved);
    QTemporaryDir dir;
    QVERIFY(Enter(dir.path()));
    const QString ini = IniIn(dir.path());
    if (!file.isNull()) {
        WriteBytes(ini, file);
    }
    const QByteArray afterStart = started.isNull() ? file : started;
    BoxCatcher catcher;
    {
        auto run = std::make_unique<Run>();
        QVERIFY(run->Ready());
        QCOMPARE(Summary(run->Setting()), summary);
        QCOMPARE(ReadBytes(ini), afterStart);
    }
    const QByteArray written = saved.isNull() ? afterStart : saved;
    QCOMPARE(ReadBytes(ini), written);
    // What the save wrote reads back as the same record, and is saved again as it is.
    {
        Run again;
        QCOMPARE(Summary(again.Setting()), summary);
    }
    QCOMPARE(ReadBytes(ini), written);
    QVERIFY(catcher.boxes.isEmpty());
}

void TestSettings::saveKeepsOtherSections() {
    QTemporaryDir dir;
    QVERIFY(Enter(dir.path()));
    const QString ini = IniIn(dir.path());
    const QByteArray before =
        "; kept by hand\r\n" +
        Own("[COLOR]\r\nfgcolor = 1\r\n", "[color]\r\nfgcolor = 1\r\nx = 5\r\n")
            .replace("[TAIL]", "[OTHER]\r\nnote = kept\n[TAIL]");
    WriteBytes(ini, before);
    { Run run; }
    QCOMPARE(ReadBytes(ini), "; kept by hand\r\n" + Own("[COLOR]", "[color]")
                                                        .replace("[TAIL]",
                                                                 "[OTHER]\r\nnote = "
                                                                 "kept\n[TAIL]"));
}

void TestSettings::writtenOnlyAtDestruction() {
    QTemporaryDir dir;
    QVERIFY(Enter(dir.path()));
    const QString ini = IniIn(dir.path());
    WriteBytes(ini, kOwnFile);
    {
        Run run;
        SETTINGS_DATA data = run.Setting();
        data.nTailLines = 77;
        data.nLeft = -30;
        std::strcpy(data.szKeyword[9], "\x83\x65\x83\x58\x83\x67");
        run.Setting() = data;
        QCOMPARE(ReadBytes(ini), kOwnFile);
    }
    Run again;
    QCOMPARE(Summary(again.Setting()),
             QByteArray("text=1 back=2 lineNo=3 key=4 tail=77 rect=-30,20,810,620 filter=1 "
                        "font=12 kw=[alpha][beta][gamma][][][][][][][\x83\x65\x83\x58\x83\x67]"));
}

void TestSettings::keywordSectionOver8192() {
    QTemporaryDir dir;
    QVERIFY(Enter(dir.path()));
    QByteArray expected = "kw=";
    {
        Run run;
        SETTINGS_DATA data = run.Setting();
        for (int slot = 0; slot < kKeywordSlots; ++slot) {
            std::memset(data.szKeyword[slot], 'a' + slot, 1000);
            data.szKeyword[slot][1000] = '\0';
            expected += "[" + QByteArray(1000, static_cast<char>('a' + slot)) + "]";
        }
        run.Setting() = data;
    }
    QVERIFY(QFileInfo(IniIn(dir.path())).size() > 10000);
    Run again;
    QCOMPARE(Summary(again.Setting()),
             QByteArray(kDefaultSummary).replace("kw=[][][][][][][][][][]", expected));
}

void TestSettings::startDirLongerThan309() {
    QTemporaryDir dir;
    const QString deep =
        dir.filePath(QString(120, 'a') + "/" + QString(120, 'b') + "/" + QString(120, 'c'));
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(QFile::encodeName(deep).size() > 309);
    QVERIFY(Enter(deep));
    BoxCatcher catcher;
    {
        Run run;
        QVERIFY(run.Ready());
        QCOMPARE(QByteArray(run.Setting().szStartDir), QFile::encodeName(deep));
    }
    QCOMPARE(ReadBytes(IniIn(deep)), kDefaultFile);
    QVERIFY(catcher.boxes.isEmpty());
}

void TestSettings::fileNamedByFullPath() {
    QTemporaryDir start;
    QTemporaryDir elsewhere;
    QVERIFY(Enter(start.path()));
    WriteBytes(IniIn(start.path()), kOwnFile);
    {
        Run run;
        SETTINGS_DATA data = run.Setting();
        data.nFontSize = 20;
        run.Setting() = data;
        QVERIFY(Enter(elsewhere.path()));
    }
    QCOMPARE(ReadBytes(IniIn(start.path())), Own("size = 12", "size = 20"));
    QVERIFY(Listing(elsewhere.path()).isEmpty());
}

void TestSettings::unusableStartDir_data() {
    QTest::addColumn<bool>("tooLong");  // otherwise the directory was removed
    QTest::newRow("removed") << false;
    QTest::newRow("longer than the record holds") << true;
}

void TestSettings::unusableStartDir() {
    QFETCH(bool, tooLong);
    QTemporaryDir dir;
    QVERIFY(Enter(dir.path()));
    if (tooLong) {
        // Made and entered by relative names: the whole path is too long for one call.
        for (int level = 0; level < kDeepLevels; ++level) {
            QVERIFY(::mkdir(kDeepName.constData(), 0700) == 0 &&
                    ::chdir(kDeepName.constData()) == 0);
        }
    } else {
        QVERIFY(QDir(dir.path()).mkdir("gone"));
        QVERIFY(Enter(dir.filePath("gone")));
        QVERIFY(QDir(dir.path()).rmdir("gone"));
    }
    const bool rootFileBefore = QFileInfo::exists("/Quorvel.ini");
    BoxCatcher catcher;
    {
        Run run;
        QVERIFY(!run.Ready());
        QCOMPARE(catcher.boxes.size(), 1);
    }
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, QString::fromUtf8(kStartDirFailure));
    QCOMPARE(catcher.boxes[0].caption, desktop::ApplicationName());
    QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(QFileInfo::exists("/Quorvel.ini"), rootFileBefore);
    if (tooLong) {
        QVERIFY(!QFileInfo::exists("Quorvel.ini"));
        for (int level = 0; level < kDeepLevels; ++level) {
            QVERIFY(::chdir("..") == 0 && ::rmdir(kDeepName.constData()) == 0);
        }
    }
    QVERIFY(Listing(dir.path()).isEmpty());
}

void TestSettings::readOnlyFile() {
    const auto body = [](const QString& folder) {
        QList<SeenBox> boxes;
        SaveSeventySevenLines(folder, boxes);
        QCOMPARE(boxes.size(), 1);
        CheckWarning(boxes[0], EACCES);
    };
    if (unprivileged::InChild()) {
        body(unprivileged::ChildFolder());
        return;
    }
    QTemporaryDir dir;
    const QString ini = IniIn(dir.path());
    WriteBytes(ini, kOwnFile);
    // The folder may be written, so only the file's own permission keeps it.
    SetMode(dir.path(), 0777);
    SetMode(ini, 0444);
    unprivileged::Run("readOnlyFile", dir.path(), body);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(ReadBytes(ini), kOwnFile);
    QCOMPARE(Listing(dir.path()), QStringList{"Quorvel.ini"});
}

void TestSettings::unwritableFolder() {
    const auto body = [](const QString& folder) {
        QVERIFY(Enter(folder));
        BoxCatcher catcher;
        {
            Run run;
            QVERIFY(run.Ready());
            QCOMPARE(Summary(run.Setting()), kDefaultSummary);
            QCOMPARE(catcher.boxes.size(), 1);
            CheckWarning(catcher.boxes[0], EACCES);
        }
        QCOMPARE(catcher.boxes.size(), 2);
        CheckWarning(catcher.boxes[1], EACCES);
    };
    if (unprivileged::InChild()) {
        body(unprivileged::ChildFolder());
        return;
    }
    QTemporaryDir dir;
    SetMode(dir.path(), 0555);
    unprivileged::Run("unwritableFolder", dir.path(), body);
    SetMode(dir.path(), 0700);
    QVERIFY(Listing(dir.path()).isEmpty());
}

void TestSettings::unwritableFolderWritableFile() {
    const auto body = [](const QString& folder) {
        QList<SeenBox> boxes;
        SaveSeventySevenLines(folder, boxes);
        QVERIFY(boxes.isEmpty());
    };
    if (unprivileged::InChild()) {
        body(unprivileged::ChildFolder());
        return;
    }
    QTemporaryDir dir;
    const QString ini = IniIn(dir.path());
    WriteBytes(ini, kOwnFile);
    SetMode(ini, 0666);
    // The folder takes no new file, so the file is rewritten where it is.
    SetMode(dir.path(), 0555);
    unprivileged::Run("unwritableFolderWritableFile", dir.path(), body);
    // Comes before the early return, because without write permission on the folder an ordinary
    // user could not delete the file in it and the temporary folder would stay behind.
    SetMode(dir.path(), 0700);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(ReadBytes(ini), Own("line = 50", "line = 77"));
    // Writing in place leaves no second file.
    QCOMPARE(Listing(dir.path()), QStringList{"Quorvel.ini"});
}

void TestSettings::fileFaults_data() {
    QTest::addColumn<QString>("setting");  // what stands at Quorvel.ini before the start
    QTest::addColumn<int>("startLimit");   // bytes a file may take while the run starts; -1: any
    QTest::addColumn<int>("exitLimit");    // the same while it saves at the end
    QTest::addColumn<int>("startBoxes");   // warnings seen at start-up, then at the end
    QTest::addColumn<int>("exitBoxes");
    QTest::addColumn<QByteArray>("started");  // the file's bytes after start-up; null: none
    QTest::addColumn<QByteArray>("ended");    // and after the end
    QTest::addColumn<int>("reason");          // the errno value the warnings give

    const QByteArray none;
    // A file may grow no further than the limit, so its write fails with EFBIG.
    QTest::newRow("FIFO") << "fifo" << -1 << -1 << 1 << 1 << none << none << EACCES;
    QTest::newRow("folder") << "folder" << -1 << -1 << 1 << 1 << none << none << EISDIR;
    QTest::newRow("full disk at the first start")
        << "missing" << 100 << -1 << 1 << 0 << none << kDefaultFile << EFBIG;
    QTest::newRow("full disk at the first start and at the end")
        << "missing" << 100 << 100 << 1 << 1 << none << none << EFBIG;
    QTest::newRow("no room at all at the first start")
        << "missing" << 0 << -1 << 1 << 0 << none << kDefaultFile << EFBIG;
    QTest::newRow("full disk at the end")
        << "own" << -1 << 100 << 0 << 1 << kOwnFile << kOwnFile << EFBIG;
    QTest::newRow("full disk with the file half written at the end")
        << "own" << -1 << int(kOwnFile.size()) - 10 << 0 << 1 << kOwnFile << kOwnFile << EFBIG;
}

void TestSettings::fileFaults() {
    QFETCH(QString, setting);
    QFETCH(int, startLimit);
    QFETCH(int, exitLimit);
    QFETCH(int, startBoxes);
    QFETCH(int, exitBoxes);
    QFETCH(QByteArray, started);
    QFETCH(QByteArray, ended);
    QFETCH(int, reason);

    QTemporaryDir dir;
    QVERIFY(Enter(dir.path()));
    const QString ini = IniIn(dir.path());
    const QByteArray name = QFile::encodeName(ini);
    if (setting == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
    } else if (setting == "folder") {
        QCOMPARE(::mkdir(name.constData(), 0777), 0);
    } else if (setting == "own") {
        WriteBytes(ini, kOwnFile);
    }
    // The file in its place, or what shows that there is none.
    const auto state = [&ini] {
        const QFileInfo info(ini);
        return info.isFile() ? ReadBytes(ini) : QByteArray();
    };
    BoxCatcher catcher;
    {
        std::unique_ptr<Run> run;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (startLimit >= 0) {
                limit = std::make_unique<FileSizeLimit>(rlim_t(startLimit));
            }
            run = std::make_unique<Run>();
        }
        QVERIFY(run->Ready());
        QCOMPARE(Summary(run->Setting()), setting == "own" ? kOwnSummary : kDefaultSummary);
        QCOMPARE(catcher.boxes.size(), startBoxes);
        QCOMPARE(state(), started);
        QCOMPARE(QFileInfo(ini).isFile(), !started.isNull());
        std::unique_ptr<FileSizeLimit> limit;
        if (exitLimit >= 0) {
            limit = std::make_unique<FileSizeLimit>(rlim_t(exitLimit));
        }
        run.reset();
    }
    QCOMPARE(catcher.boxes.size(), startBoxes + exitBoxes);
    for (const SeenBox& box : catcher.boxes) {
        CheckWarning(box, reason);
    }
    QCOMPARE(state(), ended);
    QCOMPARE(QFileInfo(ini).isFile(), !ended.isNull());
    QCOMPARE(Listing(dir.path()),
             ended.isNull() && setting == "missing" ? QStringList{} : QStringList{"Quorvel.ini"});
    if (setting == "fifo" || setting == "folder") {
        struct stat info {};
        QCOMPARE(::lstat(name.constData(), &info), 0);
        QVERIFY(setting == "fifo" ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
    }
}

void TestSettings::killedSaveLeavesOldOrNewFile() {
    QTemporaryDir dir;
    QVERIFY(Enter(dir.path()));
    const QString ini = IniIn(dir.path());
    const QByteArray newFile = Own("line = 50", "line = 51");
    WriteBytes(ini, kOwnFile);
    const std::string path = ini.toStdString();
    const SETTINGS_DATA loaded = settings::LoadFile(path).data;
    SETTINGS_DATA changed = loaded;
    changed.nTailLines = 51;
    QRandomGenerator random(9);
    int killedHalfWay = 0;
    for (int round = 0; round < 40; ++round) {
        WriteBytes(ini, kOwnFile);
        // The child only saves, again and again, until it is killed; no Qt runs in it.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (;;) {
                settings::SaveFile(path, changed);
            }
        }
        ::usleep(random.bounded(200u, 3000u));
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        const QByteArray bytes = ReadBytes(ini);
        QVERIFY2(bytes == kOwnFile || bytes == newFile, bytes.constData());
        killedHalfWay += Listing(dir.path()).size() > 1 ? 1 : 0;
    }
    // What a killed save left behind goes with the next save; nothing else is touched.
    WriteBytes(dir.filePath(".Quorvel.ini.x1"), "not ours");
    WriteBytes(dir.filePath("Quorvel.ini.1"), "not ours");
    WriteBytes(dir.filePath(".Quorvel.ini.123"), "left by a killed save");
    QVERIFY(!settings::SaveFile(path, loaded));
    QCOMPARE(ReadBytes(ini), kOwnFile);
    QCOMPARE(Listing(dir.path()), (QStringList{".Quorvel.ini.x1", "Quorvel.ini", "Quorvel.ini.1"}));
    qInfo("%d of 40 kills left a new file behind", killedHalfWay);
}

void TestSettings::linkedSettingsFile_data() {
    // Quorvel.ini is a link to the file `target`, in a folder of its own.
    QTest::addColumn<bool>("linkOfNobody");
    QTest::addColumn<bool>("targetOfNobody");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("summary");  // the run's settings after start-up
    QTest::addColumn<int>("startBoxes");      // warnings at start-up, then at the end
    QTest::addColumn<int>("exitBoxes");
    QTest::addColumn<QByteArray>("after");  // the target's bytes at the end; null: unchanged

    // Like /etc/passwd: no [SCREEN] section, so the defaults would be written into it.
    const QByteArray passwd("root:x:0:0:root:/root:/bin/bash\r\nnobody:x:65534:65534::/:\r\n");
    QTest::newRow("another user's link to a root file")
        << true << false << passwd << kDefaultSummary << 1 << 1 << QByteArray();
    QTest::newRow("a link to another user's 0600 file")
        << false << true << kOwnFile << kDefaultSummary << 1 << 1 << QByteArray();
    QTest::newRow("own link into a dotfiles folder")
        << false << false << kOwnFile << kOwnSummary << 0 << 0 << Own("line = 50", "line = 77");
}

void TestSettings::linkedSettingsFile() {
    QFETCH(bool, linkOfNobody);
    QFETCH(bool, targetOfNobody);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, summary);
    QFETCH(int, startBoxes);
    QFETCH(int, exitBoxes);
    QFETCH(QByteArray, after);
    if ((linkOfNobody || targetOfNobody) && ::geteuid() != 0) {
        QSKIP("only root can give links and files to another user");
    }
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("dotfiles"));
    const QString real = dir.filePath("dotfiles/real.ini");
    WriteBytes(real, target);
    const QByteArray ini = QFile::encodeName(IniIn(dir.path()));
    QCOMPARE(::symlink("dotfiles/real.ini", ini.constData()), 0);
    if (targetOfNobody) {
        SetMode(real, 0600);
        QCOMPARE(::chown(QFile::encodeName(real).constData(), unprivileged::kNobody,
                         unprivileged::kNoGroup),
                 0);
    }
    if (linkOfNobody) {
        QCOMPARE(::lchown(ini.constData(), unprivileged::kNobody, unprivileged::kNoGroup), 0);
    }
    QVERIFY(Enter(dir.path()));
    BoxCatcher catcher;
    {
        Run run;
        QVERIFY(run.Ready());
        QCOMPARE(Summary(run.Setting()), summary);
        QCOMPARE(catcher.boxes.size(), startBoxes);
        SETTINGS_DATA data = run.Setting();
        data.nTailLines = 77;
        run.Setting() = data;
    }
    QCOMPARE(catcher.boxes.size(), startBoxes + exitBoxes);
    // Neither a link nor a file that another user could have put there is trusted.
    for (const SeenBox& box : catcher.boxes) {
        CheckWarning(box, EACCES);
    }
    QCOMPARE(ReadBytes(real), after.isNull() ? target : after);
    QVERIFY(std::filesystem::is_symlink(ini.toStdString()));
    QCOMPARE(Listing(dir.path()), (QStringList{"Quorvel.ini", "dotfiles"}));
    QCOMPARE(Listing(dir.filePath("dotfiles")), QStringList{"real.ini"});
}

QUORVEL_TEST_MAIN(TestSettings)
#include "test_settings.moc"
