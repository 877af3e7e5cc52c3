// The version window: its text, how it opens, its text control at every size, and the main
// window's version command.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <iterator>

#include "support/selfrun.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "ui/CQuorvelDlg.h"
#include "ui/CVersionDlg.h"
#include "ui/VersionText.h"

namespace {

// Each line as it must read, without its line end.
const char* const kLines[] = {
    " --- Quorvel  ver1.1.6 --- ",
    " Copyright (C) 2003 The Quorvel Authors ",
    " ",
    " ------------ 更新履歴 ------------ ",
    " 2003.09.09  ver1.1.0 ",
    "        起動時のサイズを大きくする ",
    " 2003.10.20  ver1.1.1 ",
    "        ライン数の表示がずれていたのを修正 ",
    "        内部処理を一部見直し ",
    " 2003.10.20  ver1.1.2 ",
    "        設定ファイルがなかった場合にデフォルト設定を書き込むよう修正 ",
    "        ファイルオープンした場合、カレントディレクトリが移動してしまうことの修正 ",
    " 2003.10.29  ver1.1.3 ",
    "        画面位置、画面サイズを記憶するよう変更 ",
    "        ログ内容クリア機能を追加 ",
    "        プログラムのビルド手順を整理 ",
    " 2003.11.05  ver1.1.4 ",
    "        最前面設定機能を追加 ",
    " 2003.12.18  ver1.1.5 ",
    "        大量のログをtail中に、マウスクリック等しても固まらないように変更 ",
    "        設定内容が保存されない場合があるバグを修正 ",
    "        設定ダイアログの処理を一部見直し ",
    " 2003.12.24  ver1.1.6 ",
    "        メニューの表示を日本語に変更 ",
    " ",
};
// Guards the table against a forgotten comma, which would silently join two neighbouring literals
// into one line. The block count in textControl relies on the same number.
static_assert(std::size(kLines) == 25);

// Puts the separator between lines only, so nothing follows the last one. An empty text marks the
// first line, which works because that line is not empty itself.
QByteArray Joined(const char* separator) {
    QByteArray text;
    for (const char* line : kLines) {
        if (!text.isEmpty()) {
            text += separator;
        }
        text += line;
    }
    return text;
}

// Takes the length from kVersionText instead of looking for a NUL, so the comparison covers all
// its bytes.
QByteArray ProgramText() { return QByteArray(kVersionText.data(), kVersionText.size()); }

}  // namespace

class TestVersionDlg : public QObject {
    Q_OBJECT

  private slots:
    void textByteForByte();
    void window();
    void textControl();
    void caretAtStartNothingSelected();
    void everyLineWhole_data();
    void everyLineWhole();
    void controlFillsClientArea_data();
    void controlFillsClientArea();
    void versionCommandRunsModally();
};

void TestVersionDlg::textByteForByte() {
    // Line by line first, so that a difference names its line.
    QStringList expected;
    for (const char* line : kLines) {
        expected << QString::fromUtf8(line);
    }
    // Splitting at CR LF alone leaves a stray CR or LF inside its line, where the comparison shows
    // it.
    QCOMPARE(QString::fromUtf8(ProgramText()).split(QStringLiteral("\r\n")), expected);
    // The check above compares decoded text, in which different malformed bytes can look alike;
    // this one compares the raw bytes.
    QCOMPARE(ProgramText(), Joined("\r\n"));
}

void TestVersionDlg::window() {
    CVersionDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.objectName(), QStringLiteral("versionDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("バージョン情報"));
    QVERIFY(!dialog.windowIcon().isNull());
    // These are Qt's values for no limit in either direction, so the user can resize the window
    // freely. The tiny size in controlFillsClientArea depends on it.
    QCOMPARE(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(dialog.minimumSize(), QSize(0, 0));
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    // QDialog treats Escape as a rejection, which hides the window.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void TestVersionDlg::textControl() {
    CVersionDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("versionText"));
    QVERIFY(edit);
    // The lookup by name and the member must lead to the same control, since other tests here go
    // through the member.
    QCOMPARE(edit, dialog.m_edit);
    QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(edit->isReadOnly());
    // The control separates its lines by LF, whatever line ends the source text has, hence the
    // different separator.
    QCOMPARE(edit->toPlainText(), QString::fromUtf8(Joined("\n")));
    QCOMPARE(edit->document()->blockCount(), 25);

    // Typing, deleting and pasting change nothing; keyboard selection still works.
    QTest::keyClicks(edit, "typed");
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->toPlainText(), QString::fromUtf8(Joined("\n")));
    // Selects from the caret to the end of the line shown. The result equals the first line only
    // if the keys before left the caret at the start and that line is not wrapped.
    QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(edit->textCursor().selectedText(), QString::fromUtf8(kLines[0]));
}

void TestVersionDlg::caretAtStartNothingSelected() {
    CVersionDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Lets work queued during opening run first, so that a late change to focus, caret or scroll
    // position would be seen.
    QCoreApplication::processEvents();
    QPlainTextEdit* edit = dialog.m_edit;
    QCOMPARE(dialog.focusWidget(), edit);
    QCOMPARE(edit->textCursor().position(), 0);
    QVERIFY(!edit->textCursor().hasSelection());
    QCOMPARE(edit->verticalScrollBar()->value(), 0);
    QCOMPARE(edit->horizontalScrollBar()->value(), 0);
}

void TestVersionDlg::everyLineWhole_data() {
    QTest::addColumn<int>("width");  // 0: as opened
    QTest::addColumn<int>("scale");  // screen pixels to one of Qt's
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("as opened: a line each") << 0 << 1 << false;
    QTest::newRow("narrowed: long lines wrap") << 200 << 1 << true;
    // The test screen is 800 pixels wide, 400 of Qt's at a scale of 2.
    QTest::newRow("opened on a screen narrower than the longest line") << 0 << 2 << true;
}

// No line runs beyond the control's right edge: at opening the window is wide enough for the
// longest line as far as the screen allows, and narrower the lines wrap; nothing scrolls
// sideways.
void TestVersionDlg::everyLineWhole() {
    QFETCH(int, width);
    QFETCH(int, scale);
    QFETCH(bool, wrapped);
    // Qt reads the scale when it starts: a copy of this program runs the row.
    if (qEnvironmentVariableIntValue("QT_SCALE_FACTOR") != scale && scale != 1) {
        const selfrun::Output run =
            selfrun::Run(QStringLiteral("everyLineWhole:") + QTest::currentDataTag(),
                         {QStringLiteral("QT_SCALE_FACTOR")}, {QString::number(scale)});
        // The copy's output becomes the failure message; without it only an exit code would be
        // known.
        QVERIFY2(run.exitCode == 0, run.out.constData());
        return;
    }
    CVersionDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.width() <= dialog.screen()->availableGeometry().width());
    if (width > 0) {
        dialog.resize(width, dialog.height());
        // Waits because the layout passes the new width on to the control through events.
        QTRY_COMPARE(dialog.m_edit->width(), width);
    }
    QPlainTextEdit* edit = dialog.m_edit;
    QTRY_COMPARE(edit->geometry(), dialog.rect());
    // Measured on the viewport and not the control, since a frame or a vertical scroll bar takes
    // part of the control's width.
    const int room = edit->viewport()->width();
    // A maximum of 0 leaves no range to scroll sideways.
    QCOMPARE(edit->horizontalScrollBar()->maximum(), 0);
    int linesWrapped = 0;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        // Lays the block out, also where it is out of sight.
        edit->document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        QVERIFY(layout->lineCount() >= 1);
        // A block is one line of the text, and more than one layout line in it means that it was
        // wrapped.
        if (layout->lineCount() > 1) {
            ++linesWrapped;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // The natural width covers the text actually set in the line, not the width offered to
            // it, so the sum is the true right edge.
            QVERIFY2(line.x() + line.naturalTextWidth() <= room, qPrintable(block.text()));
        }
    }
    // One wrapped line is enough for the rows that expect wrapping, while the others allow none.
    QCOMPARE(linesWrapped > 0, wrapped);
}

void TestVersionDlg::controlFillsClientArea_data() {
    QTest::addColumn<QSize>("size");
    // A default QSize is invalid, which the test takes as leaving the window at its opening size.
    QTest::newRow("as opened") << QSize();
    QTest::newRow("larger") << QSize(900, 640);
    QTest::newRow("wider only") << QSize(700, 120);
    QTest::newRow("smaller") << QSize(150, 60);
    QTest::newRow("tiny") << QSize(12, 9);
}

void TestVersionDlg::controlFillsClientArea() {
    QFETCH(QSize, size);

    CVersionDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (size.isValid()) {
        dialog.resize(size);
        QTRY_COMPARE(dialog.size(), size);
    }
    // Comparing with the whole client rectangle also rules out any margin around the control.
    QTRY_COMPARE(dialog.m_edit->geometry(), dialog.rect());
}

void TestVersionDlg::versionCommandRunsModally() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QString title;
    QWidget* owner = nullptr;
    bool modal = false;
    // Must be queued before the command, which does not return until the dialog closes. The timer
    // fires inside the dialog's own event loop. If no version dialog is active then, the title
    // stays empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<CVersionDlg*>(QApplication::activeModalWidget())) {
            // Copied while the dialog is open, so the checks need no access to it after the
            // command has returned.
            title = dialog->windowTitle();
            owner = dialog->parentWidget();
            modal = dialog->isModal();
            // Ends the modal loop, without which OnVersion would keep waiting and the test would
            // hang.
            dialog->close();
        }
    });
    window->OnVersion();
    QCOMPARE(title, QStringLiteral("バージョン情報"));
    QCOMPARE(owner, window);
    QVERIFY(modal);
    // Nothing of the window changes, whatever closed the dialog.
    QVERIFY(window->isVisible());
}

QUORVEL_TEST_MAIN(TestVersionDlg)
#include "test_versiondlg.moc"
