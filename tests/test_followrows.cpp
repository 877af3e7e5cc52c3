// How the window shows what the follower hands on: the records of a line, continued and ended
// across batches, clears and notices between them, and the words and time of each event's
// notice rows.
#include <QRegularExpression>
#include <QTime>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "support/announcements.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "tail/FollowBatch.h"
#include "ui/CQuorvelDlg.h"

namespace {

// What the window is handed, step by step: each a batch of records and events; an empty one
// stands for the clear command.
using Steps = QList<std::vector<follow::Item>>;

follow::Item Start(std::int32_t number, const char* text, bool ends = true) {
    return follow::LineRecord{QString::fromUtf8(text), number, false, false, ends};
}

follow::Item Rest(std::int32_t number, const char* text, bool ends = true) {
    return follow::LineRecord{QString::fromUtf8(text), number, true, false, ends};
}

// Of line number, text up to the display limit: nothing more of it is shown.
follow::Item CutStart(std::int32_t number, const char* text) {
    return follow::LineRecord{QString::fromUtf8(text), number, false, true, false};
}

follow::Item Happened(follow::Event event) { return event; }

}  // namespace

Q_DECLARE_METATYPE(follow::Event)
Q_DECLARE_METATYPE(Steps)

class TestFollowRows : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void linesAcrossRecords_data();
    void linesAcrossRecords();
    void noticeWording_data();
    void noticeWording();

  private:
    void Hand(std::vector<follow::Item> items);
    QStringList View() const { return DisplayLines(ViewOf(m_dlg.get())); }

    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
};

void TestFollowRows::init() {
    m_store = std::make_unique<StoreInTempDir>();
    m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store());
    QVERIFY(m_dlg->Create());
}

void TestFollowRows::cleanup() {
    m_dlg.reset();
    m_store.reset();
}

void TestFollowRows::Hand(std::vector<follow::Item> items) {
    FollowBatch batch;
    batch.items = std::move(items);
    m_dlg->TakeBatch(std::move(batch));
    QVERIFY(QTest::qWaitFor([this] { return !m_dlg->BatchesWaiting(); }, 10000));
}

void TestFollowRows::linesAcrossRecords_data() {
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("rows");  // notices without their time

    QTest::newRow("a line in three records of three batches")
        << Steps{{Start(7, "ab", false)}, {Rest(7, "cd", false)}, {Rest(7, "ef"), Start(8, "g")}}
        << QStringList{"[00007] abcdef", "[00008] g"};
    QTest::newRow("the rest of a line cleared away starts a row with its number")
        << Steps{{Start(1, "one"), Start(2, "first half", false)},
                 {},
                 {Rest(2, " second half"), Start(3, "two")}}
        << QStringList{"[00002]  second half", "[00003] two"};
    QTest::newRow("only the end of a line cleared away: nothing")
        << Steps{{Start(1, "abc", false)}, {}, {Rest(1, ""), Start(2, "next")}}
        << QStringList{"[00002] next"};
    QTest::newRow("a line cleared away in two rests")
        << Steps{{Start(4, "a", false)}, {}, {Rest(4, "b", false)}, {Rest(4, "c")}}
        << QStringList{"[00004] bc"};
    QTest::newRow("a clear between lines")
        << Steps{{Start(1, "one")}, {}, {Start(2, "two")}} << QStringList{"[00002] two"};
    QTest::newRow("a line cut at the limit, its end in the next batch")
        << Steps{{CutStart(1, "aaa")}, {Rest(1, ""), Start(2, "b")}}
        << QStringList{"[00001] aaa…", "[00002] b"};
    QTest::newRow("the limit reached by the rest")
        << Steps{{Start(1, "aaa", false)},
                 {follow::LineRecord{{}, 1, true, true, false}},
                 {Rest(1, ""), Start(2, "b")}}
        << QStringList{"[00001] aaa…", "[00002] b"};
    QTest::newRow("a cut line cleared away: nothing of it")
        << Steps{{CutStart(1, "aaa")}, {}, {Rest(1, ""), Start(2, "b")}}
        << QStringList{"[00002] b"};
    QTest::newRow("a notice ends the row; the rest of the line starts one anew")
        << Steps{{Start(5, "abc", false), Happened(follow::ReadError{EIO})},
                 {Happened(follow::Resumed{}), Rest(5, "def")}}
        << QStringList{"[00005] abc",
                       "—— 読み込みエラー: " + QString::fromLocal8Bit(std::strerror(EIO)),
                       "—— 読み込みを再開しました", "[00005] def"};
    QTest::newRow("a cut restarts the numbering after the old file's last line")
        << Steps{{Start(9, "old", false), Rest(9, ""), Happened(follow::Cut{0}), Start(1, "new")}}
        << QStringList{"[00009] old", "—— ログが切り詰められました。1 行目から表示します",
                       "[00001] new"};
}

// Each record either continues the view's open row, when that row is its line's, or starts a
// row with its number; what is cleared away of a line is not shown again.
void TestFollowRows::linesAcrossRecords() {
    QFETCH(Steps, steps);
    QFETCH(QStringList, rows);
    for (std::vector<follow::Item>& items : steps) {
        if (items.empty()) {
            m_dlg->OnClear();
        } else {
            Hand(std::move(items));
        }
    }
    QCOMPARE(UntimedRows(View()), rows);
}

void TestFollowRows::noticeWording_data() {
    QTest::addColumn<follow::Event>("event");
    QTest::addColumn<QStringList>("texts");  // of its rows, in order, without the time

    const QString cut = QStringLiteral("ログが切り詰められました。1 行目から表示します");
    QTest::newRow("cut") << follow::Event(follow::Cut{0}) << QStringList{cut};
    QTest::newRow("cut with bytes lost")
        << follow::Event(follow::Cut{2048})
        << QStringList{QStringLiteral("切り詰め前の未読 2048 バイトは読めませんでした"), cut};
    QTest::newRow("cut with more bytes lost than 32 bits count")
        << follow::Event(follow::Cut{std::uint64_t{5} << 32})
        << QStringList{QStringLiteral("切り詰め前の未読 21474836480 バイトは読めませんでした"),
                       cut};
    QTest::newRow("lines read from the copy")
        << follow::Event(follow::RotatedCopy{"app.log.1", 12})
        << QStringList{QStringLiteral("ローテーション: app.log.1 から 12 行を表示しました")};
    QTest::newRow("a copy's name is its name, whatever it holds")
        << follow::Event(follow::RotatedCopy{"app.log-%2 é", 3})
        << QStringList{QStringLiteral("ローテーション: app.log-%2 é から 3 行を表示しました")};
    QTest::newRow("switched") << follow::Event(follow::Switched{})
                              << QStringList{QStringLiteral("新しいログファイルに切り替えました")};
    QTest::newRow("deleted") << follow::Event(follow::Deleted{})
                             << QStringList{QStringLiteral("ログファイルが削除されました")};
    QTest::newRow("read error") << follow::Event(follow::ReadError{EIO})
                                << QStringList{"読み込みエラー: " +
                                               QString::fromLocal8Bit(std::strerror(EIO))};
    QTest::newRow("resumed") << follow::Event(follow::Resumed{})
                             << QStringList{QStringLiteral("読み込みを再開しました")};
}

// The window words each event, in order, under a time stamp of when it showed them, ends the
// open row first, and says each row to a screen reader as it shows it.
void TestFollowRows::noticeWording() {
    QFETCH(follow::Event, event);
    QFETCH(QStringList, texts);
    // A hidden window announces nothing: its notification cannot show.
    m_dlg->show();
    const Announcements announcements;
    const QTime before = QTime::currentTime();
    Hand({Start(1, "open", false), event});
    const QTime after = QTime::currentTime();

    const QStringList view = View();
    QCOMPARE(view.size(), texts.size() + 1);
    QCOMPARE(view.first(), QStringLiteral("[00001] open"));
    const QRegularExpression stamped(QStringLiteral("^—— (\\d\\d:\\d\\d:\\d\\d) (.*)$"));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QRegularExpressionMatch match = stamped.match(view[i + 1]);
        QVERIFY2(match.hasMatch(), qPrintable(view[i + 1]));
        QCOMPARE(match.captured(2), texts[i]);
        const QTime time = QTime::fromString(match.captured(1), QStringLiteral("HH:mm:ss"));
        const QTime from = QTime(before.hour(), before.minute(), before.second());
        // Around midnight the stamp is late on the day or early on the next.
        const bool inTime =
            from <= after ? from <= time && time <= after : from <= time || time <= after;
        QVERIFY2(inTime, qPrintable(view[i + 1]));
    }
    QCOMPARE(announcements.said, view.mid(1));
}

QUORVEL_TEST_MAIN(TestFollowRows)

#include "test_followrows.moc"
