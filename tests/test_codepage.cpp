/*
 * Checks how text::CodePage searches, cuts, names and converts bytes, how a LineDecoder shows
 * control bytes, and which code page the locale variables select. In the table tests a row names a
 * code set, a CodePage is built from it and its results are compared. Many samples use bytes that
 * mean one thing alone and another inside a character, such as 0x5C, a backslash that is also the
 * second byte of some CP932 pairs. The environment test instead starts this executable as a child
 * and compares what it prints, so main() has to recognise that call before it runs any test.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <optional>
#include <string_view>

#include "support/selfrun.h"
#include "text/codepage.h"
#include "text/linedecoder.h"

using text::CodePage;

namespace {

// Run as a child with this argument, the program prints the user's code page and ends, so
// that each locale environment is seen by a fresh process.
constexpr std::string_view kPrintUserCodePage = "--print-user-codepage";

// The view does not own its bytes, so the QByteArray has to outlive it. The size is passed along
// instead of being found by a terminator because the control byte test decodes lines that hold a
// zero byte.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Turns npos into -1, so that the table can hold signed offsets and a failed comparison prints -1
// instead of the largest size_t.
qsizetype Found(std::size_t offset) {
    return offset == std::string_view::npos ? -1 : static_cast<qsizetype>(offset);
}

}  // namespace

// QtTest runs each _data slot ahead of the slot it is named after, then calls that one once per
// row. One object serves all the tests, so the folders it holds last beyond a single row.
class TestCodePage : public QObject {
    Q_OBJECT

  private slots:
    void find_data();
    void find();
    void prefixLength_data();
    void prefixLength();
    void names_data();
    void names();
    void toUnicode_data();
    void toUnicode();
    void fromUnicode_data();
    void fromUnicode();
    void controlBytesShownAsPictures_data();
    void controlBytesShownAsPictures();
    void userFromEnvironment_data();
    void userFromEnvironment();

  private:
    // A folder for LOCPATH holding ja_JP with the EUC-JP code set, made on first use.
    QString JapaneseLocaleFolder();

    // Optional, so that localedef runs only when a row asks for the locale, and once for all such
    // rows. The folder is removed with the test object at the end of main().
    std::optional<QTemporaryDir> m_localeFolder;
    // An empty folder for LOCPATH: no locale can be loaded.
    QTemporaryDir m_noLocales;
};

// The offset is the first place where the needle's bytes match and a character starts; -1 means
// that there is none. Several rows repeat the same bytes under another code set, since the code
// set alone tells where characters start.
void TestCodePage::find_data() {
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<qsizetype>("offset");

    const QByteArray so("\x83\x5C");  // katakana SO in CP932; its second byte is a backslash
    QTest::newRow("cp932: backslash inside SO")
        << QByteArray("CP932") << so << QByteArray("\\") << qsizetype(-1);
    QTest::newRow("sjis: backslash inside SO")
        << QByteArray("SJIS") << so << QByteArray("\\") << qsizetype(-1);
    QTest::newRow("latin-1: backslash byte matches")
        << QByteArray("ISO-8859-1") << so << QByteArray("\\") << qsizetype(1);
    QTest::newRow("utf-8: 0x83 is a byte of its own")
        << QByteArray("UTF-8") << so << QByteArray("\\") << qsizetype(1);
    QTest::newRow("cp932: backslash after SO")
        << QByteArray("CP932") << so + "\\" << QByteArray("\\") << qsizetype(2);
    // A refused candidate must not end the search: in 83 5C 61 62 5C the byte at 1 belongs to SO,
    // so the search goes on to the real backslash at 4.
    QTest::newRow("cp932: later candidate accepted")
        << QByteArray("CP932") << so + "ab\\" << QByteArray("\\") << qsizetype(4);
    // The bytes are 83 5C 83 5C, so 5C 83 does occur at 1, but in the middle of the first SO. The
    // next row accepts the same place, because in Latin-1 each byte is a character.
    QTest::newRow("cp932: needle across two characters")
        << QByteArray("CP932") << so + so << QByteArray("\x5C\x83") << qsizetype(-1);
    QTest::newRow("latin-1: needle across two characters")
        << QByteArray("ISO-8859-1") << so + so << QByteArray("\x5C\x83") << qsizetype(1);
    // 0xB1 has its high bit set but is no lead byte in CP932. Taken for one, it would swallow the
    // backslash and give -1.
    QTest::newRow("cp932: half-width katakana is one byte")
        << QByteArray("CP932") << QByteArray("\xB1\\") << QByteArray("\\") << qsizetype(1);
    // A lead byte with nothing behind it still begins at a character boundary, so it can be found.
    QTest::newRow("cp932: lead byte cut at the end")
        << QByteArray("CP932") << QByteArray("ab\x83") << QByteArray("\x83") << qsizetype(2);
    QTest::newRow("cp932: double-byte keyword")
        << QByteArray("CP932") << "x" + so << so << qsizetype(1);
    QTest::newRow("euc-jp: inside a two-byte character")
        << QByteArray("EUC-JP") << QByteArray("\xA4\xA2\xA4\xA4") << QByteArray("\xA2\xA4")
        << qsizetype(-1);
    QTest::newRow("euc-jp: inside a three-byte character")
        << QByteArray("EUC-JP") << QByteArray("\x8F\xA2\xAF") << QByteArray("\xA2\xAF")
        << qsizetype(-1);
    // 8F opens three bytes, and this row and the one above hold only if it is read so. As a single
    // byte it would allow a match at 1; as the start of a pair it would put boundaries at 2 and 4
    // and miss the match at 3.
    QTest::newRow("euc-jp: after a three-byte character")
        << QByteArray("EUC-JP") << QByteArray("\x8F\xA2\xAF\xA2\xAF") << QByteArray("\xA2\xAF")
        << qsizetype(3);
    QTest::newRow("gbk: backslash as trail byte")
        << QByteArray("GBK") << QByteArray("\x81\x5C") << QByteArray("\\") << qsizetype(-1);
    QTest::newRow("big5: backslash as trail byte")
        << QByteArray("BIG5") << QByteArray("\xA5\x5C") << QByteArray("\\") << qsizetype(-1);
    QTest::newRow("utf-8: continuation byte inside a character")
        << QByteArray("UTF-8") << QByteArray("\xC3\xA9") << QByteArray("\xA9") << qsizetype(-1);
    // The same A9 is refused in the row above, where C3 makes it the second half of a character.
    // With no lead byte before it, it counts as a character of its own.
    QTest::newRow("utf-8: stray continuation byte")
        << QByteArray("UTF-8") << QByteArray("\xA9x") << QByteArray("\xA9") << qsizetype(0);
    QTest::newRow("utf-8: word") << QByteArray("UTF-8") << QByteArray("ERR: timeout")
                                 << QByteArray("timeout") << qsizetype(5);
    QTest::newRow("case matters") << QByteArray("UTF-8") << QByteArray("ERROR") << QByteArray("err")
                                  << qsizetype(-1);
    QTest::newRow("leftmost occurrence")
        << QByteArray("CP932") << QByteArray("abcabc") << QByteArray("bc") << qsizetype(1);
    QTest::newRow("needle longer than line")
        << QByteArray("CP932") << QByteArray("ab") << QByteArray("abc") << qsizetype(-1);
    QTest::newRow("needle at the very end")
        << QByteArray("EUC-JP") << QByteArray("abc") << QByteArray("c") << qsizetype(2);
}

void TestCodePage::find() {
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(qsizetype, offset);
    const CodePage page(View(codeset));
    QCOMPARE(Found(page.Find(View(haystack), View(needle))), offset);
}

// The length is the largest number of bytes, up to maxCount, that cuts no character apart. A limit
// beyond the end gives the whole size: 5 for two bytes yields 2.
void TestCodePage::prefixLength_data() {
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<int>("length");

    const QByteArray so("\x83\x5C");
    QTest::newRow("shorter than the limit") << QByteArray("CP932") << so << 5 << 2;
    QTest::newRow("cp932: limit inside SO") << QByteArray("CP932") << "a" + so << 2 << 1;
    QTest::newRow("cp932: limit behind SO") << QByteArray("CP932") << "a" + so + "b" << 3 << 3;
    QTest::newRow("latin-1: any byte") << QByteArray("ISO-8859-1") << "a" + so << 2 << 2;
    // A limit of 3 falls inside E2 80 A6, so only the "a" is left; the next row's limit of 4 lands
    // just behind it. The literal is in two pieces because a hex escape takes in each hex digit
    // that follows, and "b" is one.
    QTest::newRow("utf-8: inside a three-byte character") << QByteArray("UTF-8")
                                                          << QByteArray(
                                                                 "a\xE2\x80\xA6"
                                                                 "b")
                                                          << 3 << 1;
    QTest::newRow("utf-8: behind it") << QByteArray("UTF-8")
                                      << QByteArray(
                                             "a\xE2\x80\xA6"
                                             "b")
                                      << 4 << 4;
    // Zero can come back for a limit above zero: the first character needs three bytes and only
    // two are allowed.
    QTest::newRow("euc-jp: inside a three-byte character")
        << QByteArray("EUC-JP") << QByteArray("\x8F\xA2\xAFx") << 2 << 0;
    QTest::newRow("limit 0") << QByteArray("UTF-8") << QByteArray("abc") << 0 << 0;
}

void TestCodePage::prefixLength() {
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxCount);
    QFETCH(int, length);
    const CodePage page(View(codeset));
    QCOMPARE(page.PrefixLength(View(bytes), static_cast<std::size_t>(maxCount)),
             static_cast<std::size_t>(length));
}

// Name() has to give one spelling whatever alias the page was built from: "SJIS", "shift-jis" and
// "WINDOWS-31J" all become CP932. The bytes and text columns check that the conversion belongs to
// that name too.
void TestCodePage::names_data() {
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QByteArray so("\x83\x5C");
    const QString soText = QStringLiteral(u"ソ");
    for (const char* alias :
         {"SJIS", "Shift_JIS", "shift-jis", "cp932", "WINDOWS-31J", "MS_KANJI"}) {
        QTest::newRow(alias) << QByteArray(alias) << QByteArray("CP932") << so << soText;
    }
    for (const char* alias : {"eucJP", "EUC-JP", "ujis"}) {
        QTest::newRow(alias) << QByteArray(alias) << QByteArray("EUC-JP") << QByteArray("\xA4\xA2")
                             << QStringLiteral(u"あ");
    }
    for (const char* alias : {"utf8", "UTF-8"}) {
        QTest::newRow(alias) << QByteArray(alias) << QByteArray("UTF-8")
                             << QByteArray("\xE3\x82\xBD") << soText;
    }
    QTest::newRow("gbk") << QByteArray("gbk") << QByteArray("GBK") << QByteArray("\xC4\xE3")
                         << QStringLiteral(u"你");
    QTest::newRow("big5") << QByteArray("big5") << QByteArray("BIG5") << QByteArray("\xA5\x5C")
                          << QStringLiteral(u"功");
    QTest::newRow("euc-kr") << QByteArray("euckr") << QByteArray("EUC-KR") << QByteArray("\xC7\xD1")
                            << QStringLiteral(u"한");
    // A4 is the euro sign in ISO-8859-15 and the currency sign in ISO-8859-1, so this row and the
    // next tell a page with its own table from the Latin-1 fallback.
    QTest::newRow("single byte known to iconv")
        << QByteArray("ISO-8859-15") << QByteArray("ISO-8859-15") << QByteArray("\xA4")
        << QStringLiteral(u"€");
    QTest::newRow("unknown code set reads as latin-1")
        << QByteArray("no-such-codeset") << QByteArray("ISO-8859-1") << QByteArray("\xA4")
        << QStringLiteral(u"¤");
}

void TestCodePage::names() {
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const CodePage page(View(codeset));
    QCOMPARE(QByteArray::fromStdString(page.Name()), name);
    QCOMPARE(page.ToUnicode(View(bytes)), text);
}

void TestCodePage::toUnicode_data() {
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // U+FFFD stands for what cannot be decoded. The number of marks matters as well as their
    // place: a cut or unassigned character gives one, and the text around it has to survive.
    const QString mark(QChar(0xFFFD));
    // Some Shift_JIS tables read 5C and 7E as the yen sign and the overline; here both have to
    // stay ASCII.
    QTest::newRow("cp932: backslash stays a backslash")
        << QByteArray("CP932") << QByteArray("a\\b~") << QStringLiteral("a\\b~");
    QTest::newRow("cp932: half-width katakana")
        << QByteArray("CP932") << QByteArray("\xB1") << QStringLiteral(u"ｱ");
    QTest::newRow("cp932: NEC extension")
        << QByteArray("CP932") << QByteArray("\x87\x40") << QStringLiteral(u"①");
    QTest::newRow("cp932: cut after a lead byte")
        << QByteArray("CP932") << QByteArray("ab\x83") << "ab" + mark;
    // A line feed cannot be the second byte of a pair, so only 83 is replaced. Treating the two as
    // one bad pair would lose the line's end.
    QTest::newRow("cp932: stray lead byte keeps the line feed")
        << QByteArray("CP932") << QByteArray("\x83\n") << mark + "\n";
    // 85 40 has the form of a pair but stands for no character. Marking the lead byte alone would
    // leave 40 behind as an "@".
    QTest::newRow("cp932: unassigned pair is one mark")
        << QByteArray("CP932") << QByteArray("\x85\x40x") << mark + "x";
    QTest::newRow("cp932: mixed") << QByteArray("CP932") << QByteArray("[\x83\x5C]\n")
                                  << QStringLiteral(u"[ソ]\n");
    QTest::newRow("euc-jp: cut") << QByteArray("EUC-JP") << QByteArray("\xA4\xA2\xA4")
                                 << QStringLiteral(u"あ") + mark;
    QTest::newRow("utf-8: invalid byte") << QByteArray("UTF-8")
                                         << QByteArray(
                                                "a\xFF"
                                                "b")
                                         << "a" + mark + "b";
    QTest::newRow("utf-8: cut character")
        << QByteArray("UTF-8") << QByteArray("a\xE3\x82") << "a" + mark;
    QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QByteArray("caf\xE9")
                             << QStringLiteral(u"café");

    // A line cut after 9190 bytes can end inside a character.
    QByteArray soRun;
    QString soRunText;
    // 4594 turns make 9188 bytes but only 4594 UTF-16 units. A conversion that worked in pieces
    // would have to carry pairs across their borders. With a lone 83 behind the run, the same text
    // must come out with one mark added.
    for (int i = 0; i < 4594; ++i) {
        soRun += "\x83\x5C";
        soRunText += QStringLiteral(u"ソ");
    }
    QTest::newRow("cp932: long line cut inside a character")
        << QByteArray("CP932") << soRun + "\x83" << soRunText + mark;
    QTest::newRow("cp932: long line") << QByteArray("CP932") << soRun << soRunText;
}

void TestCodePage::toUnicode() {
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const CodePage page(View(codeset));
    QCOMPARE(page.ToUnicode(View(bytes)), text);
}

// The rows are only the code sets. The test loops over the byte combinations itself, as they run
// to thousands for each.
void TestCodePage::controlBytesShownAsPictures_data() {
    QTest::addColumn<QByteArray>("codeset");
    for (const char* codeset :
         {"UTF-8", "CP932", "SHIFT_JISX0213", "EUC-JP", "EUC-JP-MS", "EUC-JISX0213", "GBK",
          "EUC-CN", "BIG5", "BIG5-HKSCS", "CP950", "EUC-KR", "CP949", "ISO-8859-1"}) {
        QTest::newRow(codeset) << QByteArray(codeset);
    }
}

// A control byte is never taken into a character, whatever byte stands before it: it is shown
// as its picture, and tab as itself.
void TestCodePage::controlBytesShownAsPictures() {
    QFETCH(QByteArray, codeset);
    const CodePage page(View(codeset));
    // One decoder serves every line of the row, so anything it kept from one line could surface in
    // the next.
    text::LineDecoder decoder(page);
    QByteArrayList before{"", "\x8F\xA1"};  // and the first two of a three-byte EUC character
    for (int lead = 0x80; lead <= 0xFF; ++lead) before.append(QByteArray(1, char(lead)));
    // Visits 00 to 1F, then jumps to 7F, the remaining ASCII control byte, and ends. Without the
    // line feed that is 32 bytes, each tried behind 130 beginnings: 4160 lines for a code set.
    for (int byte = 0; byte <= 0x7F; byte = byte == 0x1F ? 0x7F : byte + 1) {
        if (byte == '\n') continue;  // the line's end: never part of the bytes decoded
        // The pictures sit at 0x2400 plus the byte, so escape, 1B, becomes U+241B. Delete breaks
        // the rule, as the sum would be U+247F, and is named by itself.
        const QChar shown = byte == '\t'   ? QChar(u'\t')
                            : byte == 0x7F ? QChar(u'\u2421')
                                           : QChar(char16_t(0x2400 + byte));
        for (const QByteArray& start : before) {
            // The "z" shows whether decoding is back in step after the control byte.
            const QByteArray bytes = start + char(byte) + "z";
            QString text;
            decoder.Decode(View(bytes), text);
            decoder.Finish(text);
            // Only the tail is compared, because what the beginning turns into depends on the code
            // set: B1 is a katakana in CP932 and an invalid byte in UTF-8. QFAIL returns from the
            // function, so the first mismatch ends the row.
            if (!text.endsWith(QString(shown) + u'z')) {
                QFAIL(qPrintable(QStringLiteral("%1 shown as %2")
                                     .arg(QString::fromLatin1(bytes.toHex(' ')), text)));
            }
        }
    }
}

void TestCodePage::fromUnicode_data() {
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // The two 5C bytes differ in meaning: the first completes SO, the second is the backslash
    // itself.
    QTest::newRow("cp932") << QByteArray("CP932") << QStringLiteral(u"ソ\\")
                           << QByteArray("\x83\x5C\x5C");
    QTest::newRow("cp932: missing character")
        << QByteArray("CP932") << QStringLiteral(u"a€b") << QByteArray("a?b");
    // What the code set lacks becomes "?", one for each character and not for each UTF-16 unit:
    // the emoji is two units and still gives a single "?". The next row wants the same for half a
    // pair at the end of the text.
    QTest::newRow("cp932: surrogate pair is one character")
        << QByteArray("CP932") << QStringLiteral(u"a😀b") << QByteArray("a?b");
    QTest::newRow("cp932: lone high surrogate at the end")
        << QByteArray("CP932") << QStringLiteral("a") + QChar(0xD83D) << QByteArray("a?");
    QTest::newRow("euc-jp") << QByteArray("EUC-JP") << QStringLiteral(u"あ")
                            << QByteArray("\xA4\xA2");
    QTest::newRow("utf-8") << QByteArray("UTF-8") << QStringLiteral(u"ソ")
                           << QByteArray("\xE3\x82\xBD");
    QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QStringLiteral(u"é€")
                             << QByteArray("\xE9?");
    QTest::newRow("empty") << QByteArray("CP932") << QString() << QByteArray();
}

void TestCodePage::fromUnicode() {
    QFETCH(QByteArray, codeset);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const CodePage page(View(codeset));
    QCOMPARE(page.FromUnicode(text), bytes);
}

void TestCodePage::userFromEnvironment_data() {
    // Each variable's value; a null value leaves the variable unset.
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcCtype");
    QTest::addColumn<QString>("lang");
    // Whether the child finds a ja_JP locale with the EUC-JP code set, made for the test;
    // otherwise it finds no locale at all, whatever this machine has installed.
    QTest::addColumn<bool>("withJapaneseLocale");
    QTest::addColumn<QString>("name");

    // Not the same as "": that literal becomes an empty but non-null string, so LC_ALL exists in
    // the child without a value and the next variable has to decide.
    const QString unset;
    // No locale can be loaded in this row, so CP932 can come only from the text after the dot in
    // LC_ALL, which also outranks the UTF-8 in the other two variables.
    QTest::newRow("LC_ALL, not installed here") << "ja_JP.SJIS"
                                                << "en_US.UTF-8"
                                                << "en_US.UTF-8" << false << "CP932";
    QTest::newRow("empty LC_ALL passes to LC_CTYPE") << ""
                                                     << "ja_JP.eucJP"
                                                     << "C.UTF-8" << false << "EUC-JP";
    QTest::newRow("LANG alone") << unset << unset << "ja_JP.SJIS" << false << "CP932";
    QTest::newRow("first set wins") << "C.UTF-8" << unset << "ja_JP.SJIS" << false << "UTF-8";
    QTest::newRow("modifier dropped")
        << unset << "ja_JP.SJIS@cjknarrow" << unset << false << "CP932";
    // "C" is a choice like any other name: it ends the search, so the SJIS in LC_CTYPE is passed
    // over, and it gives UTF-8, not ASCII.
    QTest::newRow("C locale") << "C"
                              << "ja_JP.SJIS" << unset << false << "UTF-8";
    QTest::newRow("POSIX locale") << unset << "POSIX" << unset << false << "UTF-8";
    QTest::newRow("locale missing, no code set") << "ja_JP" << unset << unset << false << "UTF-8";
    QTest::newRow("nothing set") << unset << unset << unset << false << "UTF-8";
    // The name has no code set, so the answer has to come from the loaded locale, which
    // JapaneseLocaleFolder() compiled as EUC-JP. Where the same name cannot be loaded, as two rows
    // up, the result is UTF-8.
    QTest::newRow("installed locale without code set: the C library's")
        << unset << unset << "ja_JP" << true << "EUC-JP";
    QTest::newRow("C locale with a Japanese locale installed") << unset << "C"
                                                               << "ja_JP" << true << "UTF-8";
}

void TestCodePage::userFromEnvironment() {
    QFETCH(QString, lcAll);
    QFETCH(QString, lcCtype);
    QFETCH(QString, lang);
    QFETCH(bool, withJapaneseLocale);
    QFETCH(QString, name);

    // LOCPATH is the only place the C library looks for locales once it is set.
    const QString locales = withJapaneseLocale ? JapaneseLocaleFolder() : m_noLocales.path();
    // QTemporaryDir gives an empty path when it could not make its folder; the child's choice of
    // locales would then be out of the test's hands.
    QVERIFY(!locales.isEmpty());
    // Names and values belong together by position, so the two lists have to be changed together.
    const selfrun::Output child =
        selfrun::Run(QString::fromLatin1(kPrintUserCodePage.data(), kPrintUserCodePage.size()),
                     {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}, {lcAll, lcCtype, lang, locales});
    // Compared before the output, so that a child that failed is reported as such and not as a
    // wrong name.
    QCOMPARE(child.exitCode, 0);
    QCOMPARE(QString::fromLatin1(child.out), name);
}

// The first call fills m_localeFolder and later calls return the same path. A localedef that fails
// is not run again, and the path is returned all the same; the row that expects EUC-JP then fails
// on the name.
QString TestCodePage::JapaneseLocaleFolder() {
    // No machine's locales can be counted on, so the test compiles its own.
    if (!m_localeFolder) {
        m_localeFolder.emplace();
        QProcess localedef;
        localedef.setProcessChannelMode(QProcess::ForwardedChannels);
        // An output name with a slash makes localedef write a directory there and leave the
        // system's locale archive alone. The last part has to be ja_JP, the name the C library
        // looks for inside LOCPATH.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("ja_JP"), QStringLiteral("-f"),
                         QStringLiteral("EUC-JP"), m_localeFolder->filePath("ja_JP")});
        // waitForFinished() is also false when localedef could not be started. The exit code means
        // something only after a normal exit, so the status is asked first.
        if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit ||
            localedef.exitCode() != 0) {
            qWarning("localedef could not make the ja_JP locale");
        }
    }
    return m_localeFolder->path();
}

int main(int argc, char** argv) {
    // Answered before QCoreApplication exists, because on Unix its constructor sets the process's
    // locale from the environment. User() is thus tried in a process where Qt has not done so.
    if (argc == 2 && argv[1] == kPrintUserCodePage) {
        // Nothing else may go to stdout, not even a line feed, since the parent compares the whole
        // output with the name.
        std::fputs(CodePage::User().Name().c_str(), stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestCodePage test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_codepage.moc"
