// The settings dialog: its controls, keywords, number limits, colours, OK and cancel, and the
// main window's settings command.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "logview/LogView.h"
#include "settings/SettingsFile.h"
#include "support/filebytes.h"
#include "support/modal.h"
#include "support/selfrun.h"
#include "support/styledview.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "tail/LogReader.h"
#include "ui/CColorDlg.h"
#include "ui/CQuorvelDlg.h"

namespace {

// How far, in pixels of Qt's coordinates, a control may stand from the place the dialog has
// always given it.
constexpr int kSlack = 2;

// The tests compare these texts with the warning boxes character for character. numberLimits also
// tells from the text which edit was refused and which end of the range it must then hold, so no
// two of the number messages may read the same.
const QString kLineMessage = QStringLiteral("最大設定ライン数は 10,000 です");
const QString kFontMessage = QStringLiteral("最大設定フォントサイズは、24pt です");
const QString kSmallFontMessage = QStringLiteral("最小設定フォントサイズは、6pt です");
const QString kLongKeywordMessage = QStringLiteral("キーワードは 1023 バイトまでです");
const QString kUnconvertibleMessage =
    QStringLiteral("キーワードはこの文字コードで表せる文字だけです");

// A COLORREF keeps red in its lowest byte, then green, then blue, so 0x0000FF is red and 0xFF0000
// is blue, the reverse of the usual RRGGBB notation.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kMagenta = 0xFF00FF;

// Takes the bytes apart from the low end: kYellow, 0x00FFFF, gives red 255, green 255, blue 0. The
// last shift is not masked, so the top byte of color has to be zero or the blue value would leave
// the range 0 to 255.
QColor Rgb(COLORREF color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, color >> 16); }

// Zeroes the slot before copying, because the text arrives without a NUL of its own and Slots
// reports leftovers behind it as dirty. The length is not checked here: text has to be shorter
// than kKeywordSize to leave room for the ending NUL.
void SetSlot(SETTINGS_DATA& record, int slot, const QByteArray& text) {
    std::memset(record.szKeyword[slot], 0, kKeywordSize);
    std::memcpy(record.szKeyword[slot], text.constData(), text.size());
}

// The fixture's record, unlike the defaults in every field the dialog shows or keeps. The
// start-up directory stays the fixture's, where the settings file can be written.
SETTINGS_DATA Record(const WindowFixture& fixture) {
    SETTINGS_DATA record = fixture.Setting();
    // The list starts empty, so a test that expects certain keywords has put them there itself
    // with SetSlot.
    std::memset(record.szKeyword, 0, sizeof record.szKeyword);
    // The rows for tailLinesEdit and fontSizeEdit in controls_data repeat this 250 and the 11
    // below as texts, and enterOnFocusedButton expects 11 after Cancel. Change them together.
    record.nTailLines = 250;
    record.nLeft = 11;
    record.nTop = 22;
    record.nRight = 711;
    record.nBottom = 522;
    // Four different colours, so a sample or a stored field that took the wrong one cannot pass
    // for the right one. samplesPainted and colorButtons depend on that.
    record.crBack = kBlack;
    record.crText = kGreen;
    record.crLineNo = kRed;
    record.crKeyword = kBlue;
    // With the filter on, the entry, the list, Add and Delete are enabled; with it off, clicks on
    // them would do nothing and the keyword tests could not run.
    record.bFilter = 1;
    record.nFontSize = 11;
    return record;
}

// Compares raw bytes, not fields, so bytes behind a keyword's NUL count as well. That suits the
// tests that expect an untouched copy; where OK rewrites the slots, the tests compare the texts
// through Slots instead.
bool SameRecord(const SETTINGS_DATA& a, const SETTINGS_DATA& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// All ten slots, each as its text up to the NUL; a slot that is not all zero after its text
// shows as "<dirty>".
QStringList Slots(const SETTINGS_DATA& record) {
    QStringList texts;
    for (const char* slot : record.szKeyword) {
        // The bound keeps the search inside the slot. Without any NUL the length is kKeywordSize,
        // the range checked next is empty, and the slot passes as clean with its full text.
        const std::size_t length = strnlen(slot, kKeywordSize);
        const bool clean =
            std::all_of(slot + length, slot + kKeywordSize, [](char byte) { return byte == '\0'; });
        // Slots are read as UTF-8, which matches how the tests fill them. A test run under another
        // code page has to compare the bytes itself, as addUnconvertible does.
        texts << (clean ? QString::fromUtf8(slot, static_cast<int>(length))
                        : QStringLiteral("<dirty>"));
    }
    return texts;
}

// Brings an expected list to the length Slots returns by adding empty texts, so {"apple"} stands
// for "apple" in slot 0 and nothing in the others. A list that is already too long is left so, and
// the comparison then fails.
QStringList Padded(QStringList texts) {
    while (texts.size() < kKeywordSlots) {
        texts << QString();
    }
    return texts;
}

// Searches the whole tree below dialog by object name and type, and gives null when either does
// not match. Most tests use the result unchecked, so renaming a control in the dialog shows up
// here as a crash and not as a failed comparison.
template <typename T>
T* Control(QWidget* dialog, const QString& name) {
    // The search covers descendants and not dialog itself, which is why controls() treats the
    // dialog's own name apart.
    return dialog->findChild<T*>(name);
}

// The frame nearest around control, null for none.
QGroupBox* FrameOf(const QWidget* control) {
    // Starts at the parent, so a group box never reports itself: for sampleGroup the answer is
    // colorGroup, and for colorGroup it is null.
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* frame = qobject_cast<QGroupBox*>(parent)) {
            return frame;
        }
    }
    return nullptr;
}

// The application's face at points (unchanged for 0), its letters spacing percent apart, for
// as long as the object lives.
class FaceScope {
  public:
    // The old font is copied before anything changes. Tests declare this object ahead of the
    // dialog, so the dialog is built with the changed face and is gone again before the destructor
    // puts the old one back.
    FaceScope(int points, int spacing) : m_kept(QApplication::font()) {
        QFont changed = m_kept;
        if (points > 0) {
            changed.setPointSize(points);
        }
        // The spacing is a percentage of the normal advance: 100 leaves the letters as they are,
        // 160 sets them more than half as far apart again.
        changed.setLetterSpacing(QFont::PercentageSpacing, spacing);
        QApplication::setFont(changed);
    }
    ~FaceScope() { QApplication::setFont(m_kept); }
    // A copy would restore the font at its own end, while the original object still promises the
    // changed one.
    FaceScope(const FaceScope&) = delete;
    FaceScope& operator=(const FaceScope&) = delete;

  private:
    QFont m_kept;
};

// Reads the rows from top to bottom, so comparing the result checks the sort order of the list
// along with its contents.
QStringList Items(QWidget* dialog) {
    QStringList texts;
    auto* list = Control<QListWidget>(dialog, "keywordList");
    for (int row = 0; row < list->count(); ++row) {
        texts << list->item(row)->text();
    }
    return texts;
}

// Gives -1 when nothing is selected, the value the tables use for that case.
int SelectedRow(QWidget* dialog) {
    auto* list = Control<QListWidget>(dialog, "keywordList");
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

void ClickItem(QWidget* dialog, int row) {
    auto* list = Control<QListWidget>(dialog, "keywordList");
    // Item rectangles are in the coordinates of the viewport, so the click has to go there and not
    // to the list, whose own origin may lie elsewhere. A real mouse click also brings the signals
    // that a selection made by code might not.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// Presses in the middle of the widget through Qt's event handling, so a disabled control does not
// react. When the click opens a modal dialog, this returns only after that dialog has been
// answered, so a watcher has to be in place beforehand.
void Click(QWidget* dialog, const QString& name) {
    QTest::mouseClick(Control<QWidget>(dialog, name), Qt::LeftButton);
}

// The dialog on settings holding record, open and not yet closed. What an accepted OK ends it
// with becomes the fixture's settings, as the main window hands it to the application.
std::unique_ptr<CColorDlg> OpenDialog(WindowFixture& fixture, const SETTINGS_DATA& record) {
    // The record goes into the fixture first, because the dialog is built from the fixture's
    // settings and tests later compare those with what they passed in.
    fixture.SetRecord(record);
    auto dialog = std::make_unique<CColorDlg>(fixture.Setting(), nullptr);
    // The handler keeps a reference to fixture and the plain pointer to the dialog, since the
    // unique_ptr is moved out to the caller. The fixture must therefore outlive the dialog, which
    // tests ensure by declaring it first. A rejected dialog emits no accepted signal, so the
    // fixture's settings stay as they were.
    QObject::connect(dialog.get(), &QDialog::accepted,
                     [&fixture, shown = dialog.get()] { fixture.SetRecord(shown->Setting()); });
    // Unlike exec(), open() returns at once, so the test itself can go on to click and type in the
    // dialog.
    dialog->open();
    return dialog;
}

// How many pixels of the widget's picture have exactly this colour.
int PixelsOf(QWidget* widget, COLORREF color) {
    // Renders the widget afresh into an image, independent of other windows in front of it. The
    // image counts pixels of the device, so at a scale of 2 the numbers grow; callers should
    // compare with zero and not with a fixed count.
    const QImage image = widget->grab().toImage();
    // The match is exact. Smoothed edges of letters are mixtures of text and background colour and
    // do not count, so a text is found by the pixels that carry its full colour.
    const QRgb wanted = Rgb(color).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == wanted ? 1 : 0;
        }
    }
    return count;
}

// Takes a point one pixel in from the top left, where the tests expect a sample's background and
// no part of a letter.
QColor Corner(QWidget* widget) { return widget->grab().toImage().pixelColor(1, 1); }

// Records which samples paint, in order, from Start until the click on a colour button has
// been handled; later paints (the dialog coming back to the front) are not the button's.
class PaintCounter : public QObject {
  public:
    // The filter sees the samples' events before the samples do. The tests build this object after
    // the dialog, so it is destroyed first and Qt drops the filters and connections with it.
    explicit PaintCounter(QWidget* dialog) {
        for (const char* name : {"lineNoSample", "textSample", "keywordSample"}) {
            Control<QWidget>(dialog, name)->installEventFilter(this);
        }
        for (const char* name :
             {"lineNoColorButton", "textColorButton", "keywordColorButton", "backColorButton"}) {
            // Connected after the dialog's own handler, so it runs when that has returned.
            connect(Control<QPushButton>(dialog, name), &QPushButton::clicked, this,
                    [this] { byClick = painted; });
        }
    }
    // Called while the colour dialog is open. Paints still waiting from the opening of the windows
    // are carried out first and then forgotten, so what is collected afterwards comes from the
    // colour that was picked.
    void Start() {
        QCoreApplication::processEvents();
        painted.clear();
    }
    // The names of the samples painted between Start and the end of the button's handler. It is a
    // copy taken at that moment, so later paints do not alter it, and it stays empty when the
    // handler painted none.
    QStringList byClick;

  protected:
    // Notes a sample at its first paint, so the list gives the order of first paints without
    // repeats.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (!painted.contains(watched->objectName())) {
                painted << watched->objectName();
            }
        }
        // Returning true would swallow the event and the sample would no longer be drawn, which
        // would also spoil the pixel checks.
        return false;
    }

  private:
    // The running list, emptied by Start. Tests read byClick instead, because this one keeps
    // growing with paints that have nothing to do with the click.
    QStringList painted;
};

// What the colour dialog showed when it opened.
struct SeenColorDialog {
    QColor current;
    // The custom colours by index, as many as QColorDialog::customCount(). The tests expect the
    // initial colour at index 0.
    QList<QColor> custom;
};

// Answers every colour dialog: records how it opened, lets prepare run, then picks the colour
// (or cancels when there is none).
class ColorPicker {
  public:
    // Both arguments are copied into the watcher's callback, since it runs long after the
    // constructor has returned. The callback also holds this, so the object has to stay where it
    // was created. With std::nullopt for pick, the dialog is cancelled.
    ColorPicker(std::optional<COLORREF> pick, std::function<void()> prepare = {})
        : m_watcher([this, pick, prepare](QWidget* modal) {
              auto* dialog = qobject_cast<QColorDialog*>(modal);
              // Other modal windows, such as warning boxes, are left for their own watcher, so a
              // ColorPicker and a BoxCatcher can be active together.
              if (!dialog) {
                  return;
              }
              // What the dialog shows has to be read before prepare runs, since prepare may change
              // it: cancelledColorDialogChangesNothing sets a custom colour there, and custom
              // colours are shared by the whole application.
              SeenColorDialog seenDialog{dialog->currentColor(), {}};
              for (int i = 0; i < QColorDialog::customCount(); ++i) {
                  seenDialog.custom << QColorDialog::customColor(i);
              }
              seen << seenDialog;
              // An empty function would throw when called, and the default argument is an empty
              // one.
              if (prepare) {
                  prepare();
              }
              if (pick) {
                  // The colour has to be set before accept(), which takes the current colour as
                  // the result.
                  dialog->setCurrentColor(Rgb(*pick));
                  dialog->accept();
              } else {
                  dialog->reject();
              }
          }) {}
    // One entry for each colour dialog, in the order they opened. Its size tells a test whether a
    // click or a key opened one at all.
    QList<SeenColorDialog> seen;

  private:
    // Declared after seen, so it is built after the list its callback fills and destroyed before
    // it.
    ModalWatcher m_watcher;
};

// Gives target the keyboard focus inside its active dialog, with the focus events a user's
// move brings.
void FocusOn(QWidget* dialog, QWidget* target) {
    dialog->activateWindow();
    // A window that is not active gives none of its controls the real keyboard focus. A failing
    // check in this helper returns from the helper alone: the test is marked as failed but the
    // calling function carries on.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // The reason is passed along in the focus event, so the control sees an arrival by Tab. The
    // dialog's default button depends on where the focus is, which is why tests of Enter come
    // through here.
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
}

// Runs drive on the settings dialog once it runs modally, from that dialog's own event loop, so
// that the boxes and colour dialogs it opens are answered by the watchers.
void WhileModal(std::function<void(CColorDlg*)> drive) {
    // The timer cannot fire before an event loop runs. Since the callers go straight on to
    // OnSetting, that loop is the settings dialog's own. This has to be called before OnSetting,
    // and drive has to end by closing the dialog, because OnSetting does not return until then.
    QTimer::singleShot(0, [drive] {
        // If some other modal window is active, or none, drive is not run, and the checks after
        // OnSetting notice that nothing was changed or picked.
        if (auto* dialog = qobject_cast<CColorDlg*>(QApplication::activeModalWidget())) {
            drive(dialog);
        }
    });
}

// Types entry into a fresh dialog, presses Add, then OK, and checks that Add took the entry,
// or refused it with message in a warning box and left it in the entry to be mended. stored
// receives what OK stored.
void AddThenOk(const QString& entry, bool added, const QString& message, SETTINGS_DATA& stored) {
    WindowFixture fixture;
    auto dialog = OpenDialog(fixture, Record(fixture));
    auto* edit = Control<QLineEdit>(dialog.get(), "keywordEntry");
    // setText places the entry as a whole, which keeps entries of a thousand characters quick and
    // does not depend on the keyboard.
    edit->setText(entry);
    {
        // The catcher covers the press of Add alone, so a box counted here cannot have come from
        // the OK further down.
        BoxCatcher catcher;
        Click(dialog.get(), "addButton");
        // A failed comparison leaves this helper but not the test, and stored then has no value
        // yet. Callers therefore ask QTest::currentTestFailed() before they look at it.
        QCOMPARE(catcher.boxes.size(), added ? 0 : 1);
        if (!added) {
            QCOMPARE(catcher.boxes[0].text, message);
            QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
            QVERIFY(catcher.boxes[0].hasOwner);
        }
    }
    // Record leaves the list empty, so the new entry is the whole list, or nothing is.
    QCOMPARE(Items(dialog.get()), added ? QStringList{entry} : QStringList{});
    QCOMPARE(edit->text(), added ? QString() : entry);
    // OK has to succeed even with a refused text still in the entry, and that text must not be
    // stored.
    Click(dialog.get(), "okButton");
    stored = fixture.Setting();
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot of the same name without it. Each test builds its own
// fixture and dialog, so none depends on what another has left behind.
class TestColorDlg : public QObject {
    Q_OBJECT

  private slots:
    void frame();
    void controls_data();
    void controls();
    void spokenNames_data();
    void spokenNames();
    void tabOrderAndFocus();
    void textsFitOnOneLine_data();
    void textsFitOnOneLine();
    void atTwiceTheScale_data();
    void atTwiceTheScale();
    void keywordsFromScatteredSlotsStoredPacked();
    void tenKeywordsDisableAdd();
    void filterOffKeepsAndStoresList();
    void filterFlag_data();
    void filterFlag();
    void filterCheckTogglesAnywhereOnIt_data();
    void filterCheckTogglesAnywhereOnIt();
    void filterCheckThroughAccessibility_data();
    void filterCheckThroughAccessibility();
    void add_data();
    void add();
    void addLength_data();
    void addLength();
    void addUnconvertible_data();
    void addUnconvertible();
    void pastedLineBreaks_data();
    void pastedLineBreaks();
    void selectionCopiesIntoEntry();
    void deleteSelected();
    void enterMeansOk_data();
    void enterMeansOk();
    void enterInEntryAdds_data();
    void enterInEntryAdds();
    void enterOnFocusedButton_data();
    void enterOnFocusedButton();
    void numberLimits_data();
    void numberLimits();
    void numberEditsTakeDigitsOnly();
    void storedNumbersShownAsSigned_data();
    void storedNumbersShownAsSigned();
    void cancelAfterRefusedOk_data();
    void cancelAfterRefusedOk();
    void okKeepsHiddenFields();
    void samplesPainted();
    void colorButtons_data();
    void colorButtons();
    void cancelledColorDialogChangesNothing();
    void settingCommandTakesStoreButKeepsRectangle();
    void settingCommandCancelledChangesNothing();
    void settingCommandRestylesTheLinesThatFollow();
};

void TestColorDlg::frame() {
    WindowFixture fixture;
    auto dialog = OpenDialog(fixture, Record(fixture));
    QCOMPARE(dialog->objectName(), QStringLiteral("settingsDialog"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("設定"));
    // Of a fixed size.
    QCOMPARE(dialog->minimumSize(), dialog->size());
    // With the smallest and the largest size both equal to the present one, the user cannot resize
    // the dialog.
    QCOMPARE(dialog->maximumSize(), dialog->size());
    QCOMPARE(dialog->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));

    // OK is the default button while no other button has the focus.
    FocusOn(dialog.get(), Control<QWidget>(dialog.get(), "tailLinesEdit"));
    // Exactly one button may be the default. The focus was moved to an edit first because the
    // dialog opens with it on a colour button, and a push button with the focus becomes the
    // default one itself.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        QCOMPARE(button->isDefault(), button->objectName() == QStringLiteral("okButton"));
    }
}

void TestColorDlg::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("frame");  // the object name of the frame around it
    // Where the dialog always had it, at the 9-point face and 96 dots per inch: in pixels of
    // the screen at a scale of 1, taken from the dialog when it still placed each control
    // itself; at a scale of 2 each was twice as large on the screen.
    QTest::addColumn<QRect>("before");

    // The row names are made from the control and its text, so a failure shows which control it
    // was. Texts go through fromUtf8 because most of them are Japanese; names and types are plain
    // ASCII.
    const auto row = [](const char* name, const char* kind, const char* text, const char* frame,
                        QRect before) {
        QTest::addRow("%s %s", name, text)
            << QString::fromLatin1(name) << QString::fromLatin1(kind) << QString::fromUtf8(text)
            << QString::fromLatin1(frame) << before;
    };
    // The dialog checks itself with this row: it starts at 0,0, its text is the window title, and
    // no frame is around it. The rectangles below are measured from the dialog's corner, not from
    // the frame a control stands in.
    row("settingsDialog", "CColorDlg", "設定", "", {0, 0, 536, 440});
    row("colorGroup", "QGroupBox", "色の変更", "", {12, 13, 420, 140});
    row("sampleGroup", "QGroupBox", "サンプル", "colorGroup", {24, 38, 336, 64});
    row("lineNoSample", "QLabel", "[LINE]", "sampleGroup", {36, 64, 72, 26});
    row("textSample", "QLabel", "Dbglog error!!", "sampleGroup", {108, 64, 108, 26});
    row("keywordSample", "QLabel", "keyword", "sampleGroup", {216, 64, 108, 26});
    row("lineNoColorButton", "QPushButton", "行番号", "colorGroup", {24, 115, 84, 26});
    row("textColorButton", "QPushButton", "テキスト", "colorGroup", {108, 115, 84, 26});
    row("keywordColorButton", "QPushButton", "KEYWORD", "colorGroup", {192, 115, 84, 26});
    row("backColorButton", "QPushButton", "背景", "colorGroup", {276, 115, 84, 26});
    row("keywordGroup", "QGroupBox", "キーワード", "", {12, 166, 504, 153});
    row("keywordEntry", "QLineEdit", "", "keywordGroup", {24, 191, 276, 26});
    row("addButton", "QPushButton", "追加", "keywordGroup", {312, 191, 84, 26});
    // A list has no text of its own. controls() falls back to the window title for it, which is
    // empty, hence the empty text here.
    row("keywordList", "QListWidget", "", "keywordGroup", {24, 230, 276, 77});
    row("deleteButton", "QPushButton", "削除", "keywordGroup", {312, 230, 84, 26});
    row("filterCheck", "QCheckBox", "キーワードでフィルタする", "keywordGroup",
        {312, 268, 180, 38});
    row("tailLinesGroup", "QGroupBox", "TAILするライン数", "", {12, 332, 168, 64});
    row("tailLinesEdit", "QLineEdit", "250", "tailLinesGroup", {24, 359, 144, 26});
    row("fontSizeGroup", "QGroupBox", "フォントサイズ", "", {192, 332, 120, 64});
    row("fontSizeEdit", "QLineEdit", "11", "fontSizeGroup", {204, 357, 96, 26});
    row("okButton", "QPushButton", "OK", "", {396, 332, 120, 38});
    row("cancelButton", "QPushButton", "キャンセル", "", {396, 383, 120, 38});
}

// Each control with its text, in its frame, and where it always was on the screen, within a
// few pixels, at the scale this runs at (atTwiceTheScale runs it at 2).
void TestColorDlg::controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, frame);
    QFETCH(QRect, before);

    // The rectangles in the table belong to a 9-point face with normal spacing. With the
    // application's own face the layout could come out larger and the positions would not compare.
    const FaceScope face(9, 100);
    WindowFixture fixture;
    auto dialog = OpenDialog(fixture, Record(fixture));
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The dialog is not among its own children, so a search for its name would find nothing.
    QWidget* control =
        name == dialog->objectName() ? dialog.get() : Control<QWidget>(dialog.get(), name);
    QVERIFY(control);
    QVERIFY(control->inherits(kind.toLatin1()));
    QVERIFY(control->isVisible());
    // The chain picks the property that holds the visible text for each kind. QAbstractButton
    // covers the push buttons and the check box; the dialog and the list end up in the last
    // branch.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->text(), text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        QCOMPARE(group->title(), text);
    } else {
        QCOMPARE(control->windowTitle(), text);
    }
    const QGroupBox* around = FrameOf(control);
    QCOMPARE(around ? around->objectName() : QString(), frame);

    // In pixels of the screen, as a picture of the dialog shows it.
    const qreal scale = dialog->devicePixelRatioF();
    // Positions are relative to the direct parent, so those of controls inside frames have to be
    // carried over to the dialog before they can be compared with the table.
    const QPoint origin = control->mapTo(dialog.get(), QPoint(0, 0));
    // Qt's coordinates are multiplied by the scale to get pixels of the screen. At a scale of 2
    // the table's tailLinesEdit, 24,359 144x26, is expected at 48,718 288x52, and the allowance of
    // 2 grows to 4.
    const QRect shown(qRound(origin.x() * scale), qRound(origin.y() * scale),
                      qRound(control->width() * scale), qRound(control->height() * scale));
    const QRect was(qRound(before.x() * scale), qRound(before.y() * scale),
                    qRound(before.width() * scale), qRound(before.height() * scale));
    const int slack = qRound(kSlack * scale);
    // The four edges are compared separately, so a control that starts in the right place but has
    // the wrong width or height fails too. The table gives okButton a right edge of 396 + 120 - 1
    // = 515, and at a scale of 1 anything from 513 to 517 passes.
    const auto near = [slack](int a, int b) { return std::abs(a - b) <= slack; };
    QVERIFY2(near(shown.left(), was.left()) && near(shown.top(), was.top()) &&
                 near(shown.right(), was.right()) && near(shown.bottom(), was.bottom()),
             qPrintable(QStringLiteral("at %1,%2 %3x%4 on the screen, before at %5,%6 %7x%8")
                            .arg(shown.x())
                            .arg(shown.y())
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(was.x())
                            .arg(was.y())
                            .arg(was.width())
                            .arg(was.height())));
}

void TestColorDlg::spokenNames_data() {
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("name");         // empty: the group frame around the control
    QTest::addColumn<QString>("description");  // what the control chooses, in a word
    QTest::newRow("keyword entry") << QStringLiteral("keywordEntry") << QString() << "キーワード";
    QTest::newRow("keyword list") << QStringLiteral("keywordList") << QString() << "一覧";
    QTest::newRow("line count") << QStringLiteral("tailLinesEdit") << QString() << "行数";
    QTest::newRow("font size") << QStringLiteral("fontSizeEdit") << QString() << "ポイント";
    QTest::newRow("line number colour") << QStringLiteral("lineNoColorButton") << "行番号"
                                        << "行番号の色";
    QTest::newRow("text colour") << QStringLiteral("textColorButton") << "テキスト"
                                 << "テキストの色";
    QTest::newRow("keyword colour") << QStringLiteral("keywordColorButton") << "KEYWORD"
                                    << "キーワードの色";
    QTest::newRow("background colour") << QStringLiteral("backColorButton") << "背景"
                                       << "背景の色";
}

// What a screen reader announces: the edits and the list are named by the frame that labels
// them on screen, the colour buttons keep their texts and say what they choose.
void TestColorDlg::spokenNames() {
    QFETCH(QString, objectName);
    QFETCH(QString, name);
    QFETCH(QString, description);
    WindowFixture fixture;
    auto dialog = OpenDialog(fixture, Record(fixture));
    QWidget* control = Control<QWidget>(dialog.get(), objectName);
    // For edits and the list the table leaves the name empty, and the title of the frame is taken
    // instead, so the spoken name is checked against what is really on screen.
    if (name.isEmpty()) {
        const QGroupBox* frame = FrameOf(control);
        QVERIFY(frame);
        name = frame->title();
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    // The description needs to contain the word and may say more, so the wording around it can
    // change without breaking this test. On failure the whole description is printed.
    QVERIFY2(accessible->text(QAccessible::Description).contains(description),
             qPrintable(accessible->text(QAccessible::Description)));
}

void TestColorDlg::tabOrderAndFocus() {
    WindowFixture fixture;
    auto dialog = OpenDialog(fixture, Record(fixture));
    QWidget* first = Control<QWidget>(dialog.get(), "lineNoColorButton");
    // This asks the dialog which child would have the focus, which is known even before its window
    // is active. QApplication::focusWidget(), used further down, has an answer only once the
    // window is active.
    QCOMPARE(dialog->focusWidget(), first);
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    // Tab pressed on whatever has the focus, round the dialog and back to the first control.
    const QStringList order{"lineNoColorButton", "textColorButton", "keywordColorButton",
                            "backColorButton",   "keywordEntry",    "addButton",
                            "keywordList",       "deleteButton",    "filterCheck",
                            "tailLinesEdit",     "fontSizeEdit",    "okButton",
                            "cancelButton"};
    QStringList reached;
    // The name is noted before the key is pressed. Thirteen presses therefore collect thirteen
    // names starting with the first control, and the last press leads from Cancel back to it.
    for (int press = 0; press < order.size(); ++press) {
        reached << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(reached, order);
    QCOMPARE(QApplication::focusWidget(), first);
    // Shift+Tab goes the other way: from the list back to Add, then to the entry.
    FocusOn(dialog.get(), Control<QWidget>(dialog.get(), "keywordList"));
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Control<QWidget>(dialog.get(), "addButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Control<QWidget>(dialog.get(), "keywordEntry"));
}

void TestColorDlg::keywordsFromScatteredSlotsStoredPacked() {
    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    // The keywords stand in slots 1, 4 and 8 with gaps between them and out of order. The list
    // shows them sorted with case ignored, so "Banana" comes after "apple", although its capital B
    // has the smaller byte value.
    SetSlot(record, 1, "cherry");
    SetSlot(record, 4, "apple");
    SetSlot(record, 8, "Banana");
    // Bytes behind a slot's NUL must not survive OK.
    std::memcpy(record.szKeyword[1] + 10, "junk", 4);
    auto dialog = OpenDialog(fixture, record);
    QCOMPARE(Items(dialog.get()), (QStringList{"apple", "Banana", "cherry"}));

    Click(dialog.get(), "okButton");
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // The list goes back into slots 0, 1 and 2 in its sorted order. Had the bytes behind "cherry"
    // survived, Slots would show "<dirty>" for that slot.
    QCOMPARE(Slots(fixture.Setting()), Padded({"apple", "Banana", "cherry"}));
}

void TestColorDlg::tenKeywordsDisableAdd() {
    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    for (int slot = 0; slot < kKeywordSlots; ++slot) {
        SetSlot(record, slot, QByteArray("key") + QByteArray::number(slot));
    }
    auto dialog = OpenDialog(fixture, record);
    auto* add = Control<QPushButton>(dialog.get(), "addButton");
    QCOMPARE(Items(dialog.get()).size(), 10);
    QVERIFY(!add->isEnabled());

    // The names differ in their last digit only, so the sorted list matches the slots and row 3 is
    // "key3".
    ClickItem(dialog.get(), 3);
    Click(dialog.get(), "deleteButton");
    QCOMPARE(Items(dialog.get()).size(), 9);
    QVERIFY(!Items(dialog.get()).contains("key3"));
    QVERIFY(add->isEnabled());

    // "key33" sorts between "key2" and "key4", the place that became free. The list is full again
    // at ten and Add has to go off once more.
    Control<QLineEdit>(dialog.get(), "keywordEntry")->setText("key33");
    Click(dialog.get(), "addButton");
    QCOMPARE(Items(dialog.get()).size(), 10);
    QVERIFY(!add->isEnabled());

    Click(dialog.get(), "okButton");
    QCOMPARE(Slots(fixture.Setting()), (QStringList{"key0", "key1", "key2", "key33", "key4", "key5",
                                                    "key6", "key7", "key8", "key9"}));
}

void TestColorDlg::filterOffKeepsAndStoresList() {
    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    record.bFilter = 0;
    SetSlot(record, 3, "zeta");
    SetSlot(record, 6, "Alpha");
    auto dialog = OpenDialog(fixture, record);
    for (const char* name : {"keywordEntry", "keywordList", "addButton", "deleteButton"}) {
        QVERIFY2(!Control<QWidget>(dialog.get(), name)->isEnabled(), name);
    }
    // Turning the filter off disables the list but does not empty it, so the keywords remain to be
    // stored again by OK.
    QCOMPARE(Items(dialog.get()), (QStringList{"Alpha", "zeta"}));

    Click(dialog.get(), "filterCheck");
    for (const char* name : {"keywordEntry", "keywordList", "addButton", "deleteButton"}) {
        QVERIFY2(Control<QWidget>(dialog.get(), name)->isEnabled(), name);
    }
    // The second click leaves the filter off, so the check after OK shows that the keywords are
    // stored with the flag at 0.
    Click(dialog.get(), "filterCheck");
    QVERIFY(!Control<QWidget>(dialog.get(), "keywordList")->isEnabled());

    Click(dialog.get(), "okButton");
    const SETTINGS_DATA stored = fixture.Setting();
    QCOMPARE(stored.bFilter, 0);
    QCOMPARE(Slots(stored), Padded({"Alpha", "zeta"}));
}

void TestColorDlg::filterFlag_data() {
    QTest::addColumn<int>("storedFlag");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("flagAfterOk");

    QTest::newRow("off") << 0 << false << 0;
    QTest::newRow("on") << 1 << true << 1;
    // Any value but 0 shows as checked, and OK writes plain 1. A 7 in the settings is thus turned
    // into 1 by an OK with no other change.
    QTest::newRow("any other value is on") << 7 << true << 1;
    QTest::newRow("negative is on") << -1 << true << 1;
}

void TestColorDlg::filterFlag() {
    QFETCH(int, storedFlag);
    QFETCH(bool, checked);
    QFETCH(int, flagAfterOk);

    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    record.bFilter = storedFlag;
    auto dialog = OpenDialog(fixture, record);
    QCOMPARE(Control<QCheckBox>(dialog.get(), "filterCheck")->isChecked(), checked);
    Click(dialog.get(), "okButton");
    QCOMPARE(fixture.Setting().bFilter, flagAfterOk);
}

void TestColorDlg::filterCheckTogglesAnywhereOnIt_data() {
    // Both columns are fractions of the check box's own size, so the rows hold at any font or
    // scale.
    QTest::addColumn<double>("across");
    QTest::addColumn<double>("down");
    QTest::newRow("box") << 0.05 << 0.5;
    QTest::newRow("right end, top") << 0.98 << 0.1;
    QTest::newRow("right end, bottom") << 0.98 << 0.9;
}

void TestColorDlg::filterCheckTogglesAnywhereOnIt() {
    QFETCH(double, across);
    QFETCH(double, down);

    WindowFixture fixture;
    auto dialog = OpenDialog(fixture, Record(fixture));
    auto* check = Control<QCheckBox>(dialog.get(), "filterCheck");
    QVERIFY(check->isChecked());
    // With the size of 180x38 from controls_data, the row "right end, top" clicks at 176,4, since
    // 0.98 * 180 = 176.4 and 0.1 * 38 = 3.8. That lies far from the box and the middle of the
    // text, yet it has to toggle.
    const QPoint at(qRound(check->width() * across), qRound(check->height() * down));
    QTest::mouseClick(check, Qt::LeftButton, {}, at);
    QVERIFY(!check->isChecked());
    QVERIFY(!Control<QWidget>(dialog.get(), "keywordList")->isEnabled());
    // A second click at the same point has to undo the first, so one click may not count twice.
    QTest::mouseClick(check, Qt::LeftButton, {}, at);
    QVERIFY(check->isChecked());
    QVERIFY(Control<QWidget>(dialog.get(), "keywordList")->isEnabled());
}

void TestColorDlg::add_data() {
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");

    // Pressing Add with an empty entry neither adds an empty row nor selects one, hence -1.
    QTest::newRow("empty entry adds nothing")
        << QStringList{"apple"} << "" << QStringList{"apple"} << -1;
    QTest::newRow("sorted in, case ignored") << QStringList{"apple", "cherry"} << "Banana"
                                             << QStringList{"apple", "Banana", "cherry"} << 1;
    // The new item may land on row 1 or 2, but Add selects the first row that matches, so the
    // selection is row 1.
    QTest::newRow("equal text kept twice")
        << QStringList{"apple", "pear"} << "pear" << QStringList{"apple", "pear", "pear"} << 1;
    // The added "apple" stands on row 1, yet row 0 is selected: "Apple" begins with the entry when
    // case is ignored, and the search stops at the first such row.
    QTest::newRow("first item beginning with it is selected")
        << QStringList{"Apple", "banana"} << "apple" << QStringList{"Apple", "apple", "banana"}
        << 0;
    // The text being looked for is also the beginning of "error level". The right row is selected
    // because the shorter text sorts ahead of the longer one.
    QTest::newRow("shorter text goes first")
        << QStringList{"error level"} << "error" << QStringList{"error", "error level"} << 0;
    QTest::newRow("spaces kept as typed")
        << QStringList{} << " two words " << QStringList{" two words "} << 0;
}

void TestColorDlg::add() {
    QFETCH(QStringList, loaded);
    QFETCH(QString, entry);
    QFETCH(QStringList, items);
    QFETCH(int, selected);

    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    for (int slot = 0; slot < loaded.size(); ++slot) {
        SetSlot(record, slot, loaded[slot].toUtf8());
    }
    auto dialog = OpenDialog(fixture, record);
    auto* edit = Control<QLineEdit>(dialog.get(), "keywordEntry");
    edit->setText(entry);
    Click(dialog.get(), "addButton");
    QCOMPARE(Items(dialog.get()), items);
    QCOMPARE(SelectedRow(dialog.get()), selected);
    // The selection Add makes does not copy the item into the entry.
    QCOMPARE(edit->text(), QString());

    Click(dialog.get(), "okButton");
    // The slots have to hold the same texts in the same order as the list showed them, including
    // duplicates and outer spaces.
    QCOMPARE(Slots(fixture.Setting()), Padded(items));
}

void TestColorDlg::addLength_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("added");

    // The limit counts bytes and not characters: 341 * 3 = 1023 fills it exactly, and a single
    // further 'k' makes 1024 and is refused. Counted in characters, these 341 would seem to be far
    // below it.
    const QString kana = QString(341, QChar(0x3042));  // 3 bytes each in UTF-8
    QTest::newRow("1023 single bytes") << QString(1023, 'k') << true;
    QTest::newRow("1024 single bytes") << QString(1024, 'k') << false;
    QTest::newRow("1023 bytes of kana") << kana << true;
    QTest::newRow("1024 bytes, kana and one more") << kana + 'k' << false;
    QTest::newRow("1025 bytes, one more kana") << kana + QChar(0x3044) << false;
}

void TestColorDlg::addLength() {
    QFETCH(QString, entry);
    QFETCH(bool, added);
    SETTINGS_DATA stored;
    AddThenOk(entry, added, kLongKeywordMessage, stored);
    // Without this check, a failure inside AddThenOk would go on to read a record that was never
    // filled.
    if (!QTest::currentTestFailed()) {
        QCOMPARE(Slots(stored), Padded(added ? QStringList{entry} : QStringList{}));
    }
}

void TestColorDlg::selectionCopiesIntoEntry() {
    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    SetSlot(record, 0, "first");
    SetSlot(record, 1, "second");
    auto dialog = OpenDialog(fixture, record);
    auto* edit = Control<QLineEdit>(dialog.get(), "keywordEntry");
    // Text typed earlier gives way to the item that is clicked; the entry is replaced, not
    // extended.
    edit->setText("typed");
    ClickItem(dialog.get(), 1);
    QCOMPARE(edit->text(), QStringLiteral("second"));
    ClickItem(dialog.get(), 0);
    QCOMPARE(edit->text(), QStringLiteral("first"));
}

void TestColorDlg::deleteSelected() {
    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    SetSlot(record, 0, "apple");
    SetSlot(record, 1, "Banana");
    SetSlot(record, 2, "cherry");
    auto dialog = OpenDialog(fixture, record);
    auto* edit = Control<QLineEdit>(dialog.get(), "keywordEntry");

    // Nothing is selected yet, so Delete must leave the three items alone.
    Click(dialog.get(), "deleteButton");
    QCOMPARE(Items(dialog.get()).size(), 3);

    ClickItem(dialog.get(), 1);
    Click(dialog.get(), "deleteButton");
    QCOMPARE(Items(dialog.get()), (QStringList{"apple", "cherry"}));
    // After a delete no neighbour is selected in its place. Another press of Delete, tried below,
    // therefore cannot take a second keyword by accident.
    QCOMPARE(SelectedRow(dialog.get()), -1);
    // The click put "Banana" into the entry and Delete does not clear it, so a keyword deleted by
    // mistake can be put back with Add.
    QCOMPARE(edit->text(), QStringLiteral("Banana"));

    Click(dialog.get(), "deleteButton");
    QCOMPARE(Items(dialog.get()), (QStringList{"apple", "cherry"}));

    Click(dialog.get(), "okButton");
    QCOMPARE(Slots(fixture.Setting()), Padded({"apple", "cherry"}));
}

void TestColorDlg::enterMeansOk_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");

    // The keywordEntry is left out on purpose of this table, since Enter means Add there;
    // enterInEntryAdds covers it.
    for (const char* name : {"tailLinesEdit", "fontSizeEdit", "keywordList", "filterCheck"}) {
        QTest::addRow("Return in %s", name) << QString::fromLatin1(name) << int(Qt::Key_Return);
        QTest::addRow("Enter in %s", name) << QString::fromLatin1(name) << int(Qt::Key_Enter);
    }
}

void TestColorDlg::enterMeansOk() {
    QFETCH(QString, focus);
    QFETCH(int, key);

    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    SetSlot(record, 0, "kept");
    auto dialog = OpenDialog(fixture, record);
    // This text was never added, so OK must not store it: the expected keywords below are "kept"
    // and nothing else.
    Control<QLineEdit>(dialog.get(), "keywordEntry")->setText("left in the entry");
    // Differs from the 11 of the record, so the stored 9 proves that the key really reached OK and
    // did not just close the dialog.
    Control<QLineEdit>(dialog.get(), "fontSizeEdit")->setText("9");
    QWidget* target = Control<QWidget>(dialog.get(), focus);
    FocusOn(dialog.get(), target);
    // No button may take the key: a colour dialog would show up here.
    ColorPicker picker(std::nullopt);
    // A real keypad Enter carries the keypad modifier, so the test sends it along with Key_Enter.
    QTest::keyClick(target, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QVERIFY(picker.seen.isEmpty());

    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const SETTINGS_DATA stored = fixture.Setting();
    QCOMPARE(stored.nFontSize, 9);
    QCOMPARE(Slots(stored), Padded({"kept"}));
}

void TestColorDlg::enterInEntryAdds_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("full");  // ten keywords loaded: Add is off
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("Return with the list full") << int(Qt::Key_Return) << true;
}

void TestColorDlg::enterInEntryAdds() {
    QFETCH(int, key);
    QFETCH(bool, full);

    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    QStringList loaded{"kept"};
    SetSlot(record, 0, "kept");
    // The loop runs only when the list is to be full, and then fills slots 1 to 9 beside "kept" in
    // slot 0. "more1" to "more9" sort after "kept", so loaded is already in the order the list
    // shows.
    for (int slot = 1; full && slot < kKeywordSlots; ++slot) {
        loaded << QStringLiteral("more%1").arg(slot);
        SetSlot(record, slot, loaded.last().toUtf8());
    }
    auto dialog = OpenDialog(fixture, record);
    auto* add = Control<QPushButton>(dialog.get(), "addButton");
    auto* ok = Control<QPushButton>(dialog.get(), "okButton");
    auto* entry = Control<QLineEdit>(dialog.get(), "keywordEntry");
    // To the entry as a user goes there: Tab from the background colour button.
    FocusOn(dialog.get(), Control<QWidget>(dialog.get(), "backColorButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), entry);
    // Add becomes the default button as the entry gets the focus, even when it is disabled by a
    // full list. In that case Enter does nothing, instead of falling through to OK and closing the
    // dialog.
    QVERIFY(add->isDefault());
    QVERIFY(!ok->isDefault());

    QTest::keyClicks(QApplication::focusWidget(), "ERROR");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QVERIFY(dialog->isVisible());
    QCOMPARE(QApplication::focusWidget(), entry);
    QStringList items = loaded;
    if (!full) {
        // The new keyword comes first, as "ERROR" sorts before "kept". With the list full, nothing
        // is added and the typed text stays in the entry.
        items = QStringList{"ERROR", "kept"};
    }
    QCOMPARE(Items(dialog.get()), items);
    QCOMPARE(entry->text(), full ? QStringLiteral("ERROR") : QString());
    // Adding works on the dialog alone; the settings do not change before OK.
    QVERIFY(SameRecord(fixture.Setting(), record));

    // Away from the entry, into the list: Enter means OK again.
    FocusOn(dialog.get(), Control<QWidget>(dialog.get(), "keywordList"));
    QVERIFY(ok->isDefault());
    QVERIFY(!add->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(Slots(fixture.Setting()), Padded(items));
}

void TestColorDlg::numberLimits_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("font");
    // The message of each refused OK, in order; the OK after them is accepted.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<uint>("storedLines");
    QTest::addColumn<int>("storedFont");

    QTest::newRow("10000 lines accepted") << "10000"
                                          << "12" << QStringList{} << 10000u << 12;
    QTest::newRow("0 lines accepted") << "0"
                                      << "12" << QStringList{} << 0u << 12;
    QTest::newRow("10001 lines refused") << "10001"
                                         << "12" << QStringList{kLineMessage} << 10000u << 12;
    // A negative count gets the message about the maximum, and the edit is set to 10000, not to 0.
    // There is no separate message for too few lines.
    QTest::newRow("pasted -1 lines refused") << "-1"
                                             << "12" << QStringList{kLineMessage} << 10000u << 12;
    // Unlike the font size, a line count of 0 is within the limits, so an empty edit passes and is
    // stored as 0.
    QTest::newRow("empty lines read as 0") << ""
                                           << "12" << QStringList{} << 0u << 12;
    // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would become 0, which is an
    // accepted count, so the row fails if the number is shortened before it is checked.
    QTest::newRow("lines beyond 32 bits refused")
        << "4294967296"
        << "12" << QStringList{kLineMessage} << 10000u << 12;
    QTest::newRow("lines beyond 32 bits, 99999999999")
        << "99999999999"
        << "12" << QStringList{kLineMessage} << 10000u << 12;
    QTest::newRow("lines beyond 64 bits") << "99999999999999999999999"
                                          << "12" << QStringList{kLineMessage} << 10000u << 12;
    QTest::newRow("largest signed number of lines refused")
        << "2147483647"
        << "12" << QStringList{kLineMessage} << 10000u << 12;
    // This is 2 to the power of 32, plus 1. Shortened to 32 bits it would be 1 and bring the
    // message for too small a size; the right one says too large.
    QTest::newRow("font size 4294967297 refused")
        << "100"
        << "4294967297" << QStringList{kFontMessage} << 100u << 24;
    QTest::newRow("font size beyond 64 bits refused")
        << "100"
        << "99999999999999999999" << QStringList{kFontMessage} << 100u << 24;
    // One below the smallest signed 32-bit number. Wrapped around it would be 2147483647 and count
    // as too large, so the message shows that the sign was kept.
    QTest::newRow("font size below the 32-bit range refused")
        << "100"
        << "-2147483649" << QStringList{kSmallFontMessage} << 100u << 6;
    QTest::newRow("smallest signed font size refused")
        << "100"
        << "-2147483648" << QStringList{kSmallFontMessage} << 100u << 6;
    // The text is taken as a whole or not at all: "12x" gives 0, not the 12 it begins with. Blanks
    // around a number, in the next row, do no harm.
    QTest::newRow("unreadable lines read as 0") << "12x"
                                                << "12" << QStringList{} << 0u << 12;
    QTest::newRow("blanks around a number") << " 300 "
                                            << "12" << QStringList{} << 300u << 12;
    QTest::newRow("24 points accepted") << "100"
                                        << "24" << QStringList{} << 100u << 24;
    QTest::newRow("25 points refused") << "100"
                                       << "25" << QStringList{kFontMessage} << 100u << 24;
    QTest::newRow("6 points accepted") << "100"
                                       << "6" << QStringList{} << 100u << 6;
    QTest::newRow("5 points refused") << "100"
                                      << "5" << QStringList{kSmallFontMessage} << 100u << 6;
    QTest::newRow("0 points refused") << "100"
                                      << "0" << QStringList{kSmallFontMessage} << 100u << 6;
    // An empty size also reads as 0, but here 0 lies below the minimum of 6 and is refused.
    QTest::newRow("empty font size refused") << "100"
                                             << "" << QStringList{kSmallFontMessage} << 100u << 6;
    QTest::newRow("pasted -3 points refused")
        << "100"
        << "-3" << QStringList{kSmallFontMessage} << 100u << 6;
    // The line count is checked first and each OK reports one problem. The first OK corrects 10001
    // to 10000, the second then reaches the font size and corrects 25 to 24, and the third is
    // accepted.
    QTest::newRow("both too large: three OKs")
        << "10001"
        << "25" << QStringList{kLineMessage, kFontMessage} << 10000u << 24;
    QTest::newRow("negative lines and large font")
        << "-5"
        << "99" << QStringList{kLineMessage, kFontMessage} << 10000u << 24;
}

void TestColorDlg::numberLimits() {
    QFETCH(QString, lines);
    QFETCH(QString, font);
    QFETCH(QStringList, messages);
    QFETCH(uint, storedLines);
    QFETCH(int, storedFont);

    WindowFixture fixture;
    const SETTINGS_DATA before = Record(fixture);
    auto dialog = OpenDialog(fixture, before);
    auto* linesEdit = Control<QLineEdit>(dialog.get(), "tailLinesEdit");
    auto* fontEdit = Control<QLineEdit>(dialog.get(), "fontSizeEdit");
    // setText does not pass through the filter that keeps typed input to digits, so values such as
    // "-1" and "12x" reach the check made by OK.
    linesEdit->setText(lines);
    fontEdit->setText(font);

    BoxCatcher catcher;
    // Nothing is edited between the presses. The refused OK itself puts the corrected number into
    // the edit, and that is what lets the next press get further.
    for (int refused = 0; refused < messages.size(); ++refused) {
        Click(dialog.get(), "okButton");
        QVERIFY2(dialog->isVisible(), "a refused OK leaves the dialog open");
        QCOMPARE(catcher.boxes.size(), refused + 1);
        QCOMPARE(catcher.boxes.last().text, messages[refused]);
        QCOMPARE(catcher.boxes.last().icon, QMessageBox::Warning);
        QVERIFY(catcher.boxes.last().hasOwner);
        // The refused edit holds the end of the range it passed.
        const bool lineRefused = messages[refused] == kLineMessage;
        // The number the edit is left with follows from the message: 10000 for lines, 6 for too
        // small a font and 24 for too large a one.
        const QString end = lineRefused                              ? QStringLiteral("10000")
                            : messages[refused] == kSmallFontMessage ? QStringLiteral("6")
                                                                     : QStringLiteral("24");
        QCOMPARE((lineRefused ? linesEdit : fontEdit)->text(), end);
        // A refused OK must not store a part of the record, not even the fields that were in
        // order.
        QVERIFY(SameRecord(fixture.Setting(), before));
    }
    Click(dialog.get(), "okButton");
    // The last OK may not show a box of its own, so the count stays at the number of refusals.
    QCOMPARE(catcher.boxes.size(), messages.size());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const SETTINGS_DATA stored = fixture.Setting();
    QCOMPARE(stored.nTailLines, storedLines);
    QCOMPARE(stored.nFontSize, storedFont);
}

void TestColorDlg::numberEditsTakeDigitsOnly() {
    WindowFixture fixture;
    auto dialog = OpenDialog(fixture, Record(fixture));
    for (const char* name : {"tailLinesEdit", "fontSizeEdit"}) {
        auto* edit = Control<QLineEdit>(dialog.get(), name);
        edit->clear();
        // Sent as single key presses, so the edit judges each character: of "-1a2 3+" the sign,
        // the letter, the blank and the plus are dropped and 1, 2 and 3 remain.
        QTest::keyClicks(edit, "-1a2 3+");
        QCOMPARE(edit->text(), QStringLiteral("123"));
    }
    // The entry takes any text.
    auto* entry = Control<QLineEdit>(dialog.get(), "keywordEntry");
    QTest::keyClicks(entry, "-1a2 3+");
    QCOMPARE(entry->text(), QStringLiteral("-1a2 3+"));
}

void TestColorDlg::storedNumbersShownAsSigned_data() {
    QTest::addColumn<uint>("lines");
    QTest::addColumn<int>("font");
    QTest::addColumn<QString>("linesShown");
    QTest::addColumn<QString>("fontShown");
    QTest::addColumn<QString>("message");

    // A stored number outside the limits is shown as it is and not pulled into the range while
    // loading. It is refused once OK is pressed, even if the user has touched nothing.
    QTest::newRow("too many lines") << 20000u << 12 << "20000"
                                    << "12" << kLineMessage;
    // The field is unsigned, but the dialog shows it as a signed 32-bit number, so 0xFFFFFFFF
    // appears as -1 and is refused like a negative count.
    QTest::newRow("lines with the top bit") << 0xFFFFFFFFu << 12 << "-1"
                                            << "12" << kLineMessage;
    QTest::newRow("font too large") << 100u << 30 << "100"
                                    << "30" << kFontMessage;
    QTest::newRow("font too small") << 100u << -3 << "100"
                                    << "-3" << kSmallFontMessage;
}

void TestColorDlg::storedNumbersShownAsSigned() {
    QFETCH(uint, lines);
    QFETCH(int, font);
    QFETCH(QString, linesShown);
    QFETCH(QString, fontShown);
    QFETCH(QString, message);

    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    record.nTailLines = lines;
    record.nFontSize = font;
    auto dialog = OpenDialog(fixture, record);
    QCOMPARE(Control<QLineEdit>(dialog.get(), "tailLinesEdit")->text(), linesShown);
    QCOMPARE(Control<QLineEdit>(dialog.get(), "fontSizeEdit")->text(), fontShown);

    BoxCatcher catcher;
    Click(dialog.get(), "okButton");
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, message);
    QVERIFY(dialog->isVisible());
}

void TestColorDlg::cancelAfterRefusedOk_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
}

void TestColorDlg::cancelAfterRefusedOk() {
    QFETCH(QString, way);

    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    SetSlot(record, 5, "only");
    auto dialog = OpenDialog(fixture, record);
    // The test changes the list, the filter and both numbers before the refused OK, so any of them
    // that leaked into the settings would show in the comparison at the end.
    Control<QLineEdit>(dialog.get(), "keywordEntry")->setText("another");
    Click(dialog.get(), "addButton");
    Click(dialog.get(), "filterCheck");
    Control<QLineEdit>(dialog.get(), "tailLinesEdit")->setText("10001");
    // Both numbers are out of range now, but one OK shows one box, the one about the lines.
    Control<QLineEdit>(dialog.get(), "fontSizeEdit")->setText("3");
    {
        BoxCatcher catcher;
        Click(dialog.get(), "okButton");
        QCOMPARE(catcher.boxes.size(), 1);
    }
    if (way == "button") {
        Click(dialog.get(), "cancelButton");
    } else if (way == "escape") {
        // Sent to the dialog itself, as Esc belongs to it and not to a single control.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    } else {
        // Closing the window has to count as a cancel, with the result Rejected and without a
        // question.
        dialog->close();
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // The whole record is compared byte by byte, including the keyword in slot 5: had the list
    // been written back at all, "only" would have moved to slot 0.
    QVERIFY(SameRecord(fixture.Setting(), record));
}

void TestColorDlg::okKeepsHiddenFields() {
    WindowFixture fixture;
    const SETTINGS_DATA before = Record(fixture);
    auto dialog = OpenDialog(fixture, before);
    Control<QLineEdit>(dialog.get(), "tailLinesEdit")->setText("77");
    Click(dialog.get(), "okButton");
    const SETTINGS_DATA stored = fixture.Setting();
    // The byte arrays are built from the character fields and stop at the first NUL, so the
    // directories are compared as texts.
    QCOMPARE(QByteArray(stored.szStartDir), QByteArray(before.szStartDir));
    QCOMPARE(stored.nLeft, before.nLeft);
    QCOMPARE(stored.nTop, before.nTop);
    QCOMPARE(stored.nRight, before.nRight);
    QCOMPARE(stored.nBottom, before.nBottom);
    QCOMPARE(stored.nTailLines, 77u);
}

void TestColorDlg::samplesPainted() {
    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    // Yellow in place of the black that Record sets, so a sample that merely has a dark background
    // by default cannot pass.
    record.crBack = kYellow;
    auto dialog = OpenDialog(fixture, record);
    const struct {
        const char* name;
        COLORREF text;
    } samples[] = {{"lineNoSample", kRed}, {"textSample", kGreen}, {"keywordSample", kBlue}};
    for (const auto& sample : samples) {
        QWidget* label = Control<QWidget>(dialog.get(), sample.name);
        QCOMPARE(Corner(label), Rgb(kYellow));
        QVERIFY2(PixelsOf(label, sample.text) > 0, sample.name);
        // A sample must not contain a pixel in the colour of another one, which would mean that
        // two samples had their colours exchanged.
        for (COLORREF other : {kRed, kGreen, kBlue}) {
            if (other != sample.text) {
                QCOMPARE(PixelsOf(label, other), 0);
            }
        }
    }
}

void TestColorDlg::colorButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("repainted");
    QTest::addColumn<COLORREF>("initial");

    QTest::newRow("行番号") << QStringLiteral("lineNoColorButton") << QStringList{"lineNoSample"}
                            << kRed;
    QTest::newRow("テキスト") << QStringLiteral("textColorButton") << QStringList{"textSample"}
                              << kGreen;
    QTest::newRow("KEYWORD") << QStringLiteral("keywordColorButton") << QStringList{"keywordSample"}
                             << kBlue;
    // The background is shared by the samples, so all three are repainted. Their order matters to
    // the comparison: text, keyword, line number.
    QTest::newRow("背景") << QStringLiteral("backColorButton")
                          << QStringList{"textSample", "keywordSample", "lineNoSample"} << kBlack;
}

void TestColorDlg::colorButtons() {
    QFETCH(QString, button);
    QFETCH(QStringList, repainted);
    QFETCH(COLORREF, initial);

    WindowFixture fixture;
    const SETTINGS_DATA before = Record(fixture);
    auto dialog = OpenDialog(fixture, before);
    // Has to be created after the dialog, whose own click handlers are then connected first and
    // have finished when the counter takes its copy.
    PaintCounter counter(dialog.get());
    {
        // Start runs while the colour dialog is open, just before magenta is picked, so paints
        // caused by opening that dialog are left out.
        ColorPicker picker(kMagenta, [&counter] { counter.Start(); });
        Click(dialog.get(), button);
        QCOMPARE(picker.seen.size(), 1);
        QCOMPARE(picker.seen[0].current, Rgb(initial));
        // The colour being changed is also offered as the first custom colour. value(0) gives an
        // invalid colour for an empty list, where an index would be out of range.
        QCOMPARE(picker.seen[0].custom.value(0), Rgb(initial));
    }
    // Repainted at once, and no other sample.
    QCOMPARE(counter.byClick, repainted);

    const bool background = button == "backColorButton";
    for (const char* name : {"lineNoSample", "textSample", "keywordSample"}) {
        QWidget* label = Control<QWidget>(dialog.get(), name);
        QCOMPARE(Corner(label), Rgb(background ? kMagenta : kBlack));
        // Magenta appears in a sample when it is the new background, or when it is the new colour
        // of that sample's own text. In the other samples there must be none.
        QCOMPARE(PixelsOf(label, kMagenta) > 0, background || repainted.contains(name));
    }
    // The samples show the new colour already, but the settings get it only with OK.
    QVERIFY(SameRecord(fixture.Setting(), before));

    Click(dialog.get(), "okButton");
    const SETTINGS_DATA stored = fixture.Setting();
    const QMap<QString, COLORREF> colors{{"lineNoColorButton", stored.crLineNo},
                                         {"textColorButton", stored.crText},
                                         {"keywordColorButton", stored.crKeyword},
                                         {"backColorButton", stored.crBack}};
    // Gives magenta for the button under test and the old colour for the others, so one comparison
    // shows both that the right field changed and that the other three did not.
    const auto chosen = [&button](const char* name, COLORREF color) {
        return button == QLatin1String(name) ? kMagenta : color;
    };
    const QMap<QString, COLORREF> expected{
        {"lineNoColorButton", chosen("lineNoColorButton", before.crLineNo)},
        {"textColorButton", chosen("textColorButton", before.crText)},
        {"keywordColorButton", chosen("keywordColorButton", before.crKeyword)},
        {"backColorButton", chosen("backColorButton", before.crBack)}};
    QCOMPARE(colors, expected);
}

void TestColorDlg::cancelledColorDialogChangesNothing() {
    WindowFixture fixture;
    const SETTINGS_DATA before = Record(fixture);
    auto dialog = OpenDialog(fixture, before);
    PaintCounter counter(dialog.get());
    // One picker answers both colour dialogs, so the custom colour set during the first one is
    // there to be found, or not, in the second.
    ColorPicker picker(std::nullopt, [&counter] {
        counter.Start();
        // Custom colours the user makes do not reach the next colour dialog.
        QColorDialog::setCustomColor(3, Qt::red);
    });
    Click(dialog.get(), "textColorButton");
    // The handler did return and the copy was taken, but no sample had been painted by then.
    QVERIFY(counter.byClick.isEmpty());
    // Asks the dialog for its working record, since the fixture would not show a change before OK
    // anyway.
    QCOMPARE(dialog->Setting().crText, before.crText);
    Click(dialog.get(), "backColorButton");
    QVERIFY(counter.byClick.isEmpty());
    QCOMPARE(dialog->Setting().crBack, before.crBack);
    QCOMPARE(Corner(Control<QWidget>(dialog.get(), "textSample")), Rgb(before.crBack));

    QCOMPARE(picker.seen.size(), 2);
    // The expected second dialog: white everywhere except the first place, which holds the colour
    // being changed. The red put at index 3 during the first dialog must be gone.
    QList<QColor> fresh(QColorDialog::customCount(), QColor(Qt::white));
    fresh[0] = Rgb(before.crBack);
    QCOMPARE(picker.seen[1].current, Rgb(before.crBack));
    QCOMPARE(picker.seen[1].custom, fresh);

    Click(dialog.get(), "okButton");
    QVERIFY(SameRecord(fixture.Setting(), before));
}

void TestColorDlg::settingCommandTakesStoreButKeepsRectangle() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "shown before\n");
    const std::unique_ptr<LogReader> reader = ReaderAtTail(log, fixture.Setting(), 1);
    QVERIFY(reader);
    TickInto(window, *reader);
    // A reference to the live model, so the same line can be looked at again after the settings
    // have changed; the style below is a copy of how it looked before.
    const LogModel& shown = ViewOf(window)->Model();
    const LogRunStyle shownStyle = shown.Style(shown.Runs(0).front().style);

    // The settings still hold the rectangle of the start; the window has moved since.
    SETTINGS_DATA stored = fixture.Setting();
    stored.crBack = kYellow;
    stored.nLeft = 1;
    stored.nTop = 2;
    stored.nRight = 3;
    stored.nBottom = 4;
    // Set after the window has opened, so the settings and the window now disagree about the
    // rectangle and about the background.
    fixture.SetRecord(stored);
    const QRect before = window->WindowRect();

    WhileModal([](CColorDlg* dialog) {
        Control<QLineEdit>(dialog, "fontSizeEdit")->setText("17");
        Click(dialog, "okButton");
    });
    // Blocks until the function given to WhileModal has pressed OK, so the results can be checked
    // on the next lines.
    window->OnSetting();

    // The font size is the one difference allowed. The rectangle stays 1, 2, 3, 4: OK neither
    // writes the window's present place into the settings nor, as checked below, moves the window
    // to the stored one.
    SETTINGS_DATA expected = stored;
    expected.nFontSize = 17;
    QVERIFY(SameRecord(fixture.Setting(), expected));
    QCOMPARE(window->WindowRect(), before);
    QCOMPARE(window->frameGeometry(), before);

    const QImage view = ViewOf(window)->viewport()->grab().toImage();
    // A point close to the bottom right corner, away from the one short line at the top, shows the
    // background of the view.
    QCOMPARE(view.pixelColor(view.width() - 2, view.height() - 2), Rgb(kYellow));
    // The line already shown keeps its style, although the settings now have another background
    // and font size.
    QCOMPARE(shown.Style(shown.Runs(0).front().style), shownStyle);
}

void TestColorDlg::settingCommandCancelledChangesNothing() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    const SETTINGS_DATA storedBefore = fixture.Setting();
    const QRect windowBefore = window->WindowRect();
    QSignalSpy chosen(window, &CQuorvelDlg::settingsChosen);
    // Two watchers work side by side: this one answers the warning box, the picker answers the
    // colour dialog.
    BoxCatcher catcher;
    ColorPicker picker(kMagenta);
    WhileModal([](CColorDlg* dialog) {
        // The drive changes a colour, has its OK refused for 10001 lines and then cancels. The
        // Cancel is needed for OnSetting to return, and it has to drop the magenta as well.
        Control<QLineEdit>(dialog, "tailLinesEdit")->setText("10001");
        Click(dialog, "backColorButton");
        Click(dialog, "okButton");
        Click(dialog, "cancelButton");
    });
    window->OnSetting();
    QCOMPARE(picker.seen.size(), 1);
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, kLineMessage);
    QVERIFY(SameRecord(fixture.Setting(), storedBefore));
    QCOMPARE(window->WindowRect(), windowBefore);
    // A cancelled dialog must not announce new settings, even though an OK was tried before.
    QCOMPARE(chosen.size(), 0);
}

// OK reaches the follower's thread: the lines it reads from then on take the new text colour,
// the lines shown before keep theirs.
void TestColorDlg::settingCommandRestylesTheLinesThatFollow() {
    WindowFixture fixture;
    SETTINGS_DATA record = fixture.Setting();
    SetStyle(record, false, {});
    fixture.SetRecord(record);
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "one\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    // The path is handed over in the encoding of the file system, which is what encodeName
    // produces.
    window->OpenLogAt(QFile::encodeName(log).toStdString());
    QVERIFY(WaitForTail(window));
    // The lines are read on another thread, so the test polls until the line appears instead of
    // comparing once.
    QTRY_COMPARE(Runs(ViewOf(window)), QStringList{"L:[00001] |T:one"});

    ColorPicker picker(kOtherColor);
    WhileModal([](CColorDlg* dialog) {
        Click(dialog, "textColorButton");
        Click(dialog, "okButton");
    });
    window->OnSetting();
    QCOMPARE(picker.seen.size(), 1);
    QCOMPARE(fixture.Setting().crText, kOtherColor);
    QFile file(log);
    // Opened for appending, so the first line stays in place and the follower sees a file that has
    // grown, not a new one.
    QVERIFY(file.open(QIODevice::Append));
    file.write("two\n");
    file.close();
    // The second line has its text in the newly picked colour, marked O, while the first keeps the
    // T it was read with.
    QTRY_COMPARE(Runs(ViewOf(window)), (QStringList{"L:[00001] |T:one", "L:[00002] |O:two"}));
}

void TestColorDlg::textsFitOnOneLine_data() {
    QTest::addColumn<int>("points");   // the program's face at this size; 0: as it is
    QTest::addColumn<int>("spacing");  // its letters this many percent as far apart
    QTest::newRow("the program's face") << 0 << 100;
    QTest::newRow("a 20-point face") << 20 << 100;
    // Texts wider than the room the dialog gives them at their size, as another font or
    // longer words would be.
    QTest::newRow("letters spaced wide") << 0 << 160;
}

// Every text has the room it needs on one line, and a longer one moves its neighbours aside
// rather than running into them.
void TestColorDlg::textsFitOnOneLine() {
    QFETCH(int, points);
    QFETCH(int, spacing);
    // Set before the dialog is created, so the layout is worked out for this face from the
    // beginning.
    const FaceScope face(points, spacing);
    WindowFixture fixture;
    auto dialog = OpenDialog(fixture, Record(fixture));
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QList<QWidget*> controls;
    // The search also returns inner parts such as the viewport of the list. These and the edits
    // carry no fixed text and are skipped further down.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        const QFontMetrics metrics(control->font());
        const QStyle* style = control->style();
        QRect room;
        QString text;
        if (auto* group = qobject_cast<QGroupBox*>(control)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = text = group->title();
            // The style computes the title's rectangle for the parts named here, so the title has
            // to be among them.
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option,
                                                      QStyle::SC_GroupBoxLabel, group);
            // The style's own rectangle of the title holds its ink, which can be narrower than
            // its advance: the frame is to leave as much room after the title as before it.
            room =
                QRect(label.left(), label.top(), group->width() - 2 * label.left(), label.height());
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text = button->text();
            // For the check box this is the room beside the little box, for a push button the room
            // inside its border. Measuring against the full width would hide a text that is cut
            // off.
            room = style->subElementRect(qobject_cast<QCheckBox*>(button)
                                             ? QStyle::SE_CheckBoxContents
                                             : QStyle::SE_PushButtonContents,
                                         &option, button);
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
            room = label->contentsRect();
        } else {
            continue;
        }
        QVERIFY2(metrics.horizontalAdvance(text) <= room.width(),
                 qPrintable(text + QStringLiteral(" needs ") +
                            QString::number(metrics.horizontalAdvance(text)) +
                            QStringLiteral(", has ") + QString::number(room.width())));
        QVERIFY2(metrics.height() <= room.height(), qPrintable(text));
        // The widget's own wish is checked too, as it includes margins and borders that the text
        // measurement leaves out.
        const QSize asked = control->sizeHint();
        QVERIFY2(asked.width() <= control->width() && asked.height() <= control->height(),
                 qPrintable(text));
        controls << control;
    }
    // Eight buttons, the check box, five group boxes and three samples.
    QCOMPARE(controls.size(), 17);
    // Each pair is tested in both directions. Only controls with the same parent are compared,
    // because positions under different parents have different origins, and a frame naturally
    // covers what stands inside it.
    for (const QWidget* one : controls) {
        for (const QWidget* other : controls) {
            QVERIFY2(one == other || one->parentWidget() != other->parentWidget() ||
                         !one->geometry().intersects(other->geometry()),
                     qPrintable(one->objectName() + QStringLiteral(" runs into ") +
                                other->objectName()));
        }
    }
}

void TestColorDlg::atTwiceTheScale_data() {
    QTest::addColumn<QString>("test");
    // The texts in this column are names of test functions in this class, passed to the copy of
    // the program. A renamed test has to be renamed here as well.
    QTest::newRow("where the controls are") << QStringLiteral("controls");
    QTest::newRow("the room of the texts") << QStringLiteral("textsFitOnOneLine");
}

// The tests of the dialog's pixels again, with two pixels of the screen to one of Qt's: in a
// copy of this program, since Qt reads the scale when it starts.
void TestColorDlg::atTwiceTheScale() {
    QFETCH(QString, test);
    const selfrun::Output run = selfrun::Run(test, {QStringLiteral("QT_SCALE_FACTOR")}, {"2"});
    // The exit code of a Qt Test program is 0 when nothing failed. The copy's output is shown on
    // failure, since it names the control at fault.
    QVERIFY2(run.exitCode == 0, run.out.constData());
}

void TestColorDlg::filterCheckThroughAccessibility_data() {
    QTest::addColumn<bool>("spaceKey");  // otherwise the assistive tool's toggle action
    QTest::newRow("toggle action") << false;
    QTest::newRow("Space key") << true;
}

void TestColorDlg::filterCheckThroughAccessibility() {
    QFETCH(bool, spaceKey);
    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    // The sequence of states below begins with false, so the box has to start out checked.
    record.bFilter = 1;
    SetSlot(record, 0, "kept");
    auto dialog = OpenDialog(fixture, record);
    auto* check = Control<QCheckBox>(dialog.get(), "filterCheck");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(check);
    QVERIFY(accessible && accessible->actionInterface());
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // Without this check, a missing toggle action would show up only as a box that does not
    // change.
    QVERIFY(accessible->actionInterface()->actionNames().contains(toggle));
    if (spaceKey) {
        FocusOn(dialog.get(), check);
    }

    // The list gives the state expected after each toggle. There are three, so the test ends with
    // the filter off and can check that OK stores 0 and still keeps the keyword.
    for (const bool on : {false, true, false}) {
        if (spaceKey) {
            QTest::keyClick(check, Qt::Key_Space);
        } else {
            accessible->actionInterface()->doAction(toggle);
        }
        QTRY_COMPARE(check->isChecked(), on);
        // The state reported to assistive tools is checked beside the widget's own, since a user
        // of a screen reader learns of the change through it.
        QCOMPARE(bool(accessible->state().checked), on);
        for (const char* name : {"keywordEntry", "keywordList", "addButton", "deleteButton"}) {
            QVERIFY2(Control<QWidget>(dialog.get(), name)->isEnabled() == on, name);
        }
    }
    Click(dialog.get(), "okButton");
    const SETTINGS_DATA stored = fixture.Setting();
    QCOMPARE(stored.bFilter, 0);
    QCOMPARE(Slots(stored), Padded({"kept"}));
}

void TestColorDlg::addUnconvertible_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("added");
    // Every letter of "café" exists in ISO-8859-1, so Add takes it. The euro sign below does not,
    // and that one character at the end is enough to refuse the whole keyword.
    QTest::newRow("Latin-1 letters") << QStringLiteral("café") << true;
    QTest::newRow("katakana") << QStringLiteral("エラー") << false;
    QTest::newRow("one unconvertible character at the end") << QStringLiteral("error€") << false;
}

void TestColorDlg::addUnconvertible() {
    // The user's code page is fixed for the run, so the case runs in a copy of this test whose
    // locale names a code set without Japanese characters.
    constexpr char kLocale[] = "en_US.ISO-8859-1";
    // The variable tells the two processes apart: the copy finds the locale already set and goes
    // on to the real test, so it does not start a further copy.
    if (qEnvironmentVariable("LC_ALL") != QLatin1String(kLocale)) {
        QProcess child;
        // The copy gets the present environment with one value replaced, so settings such as the
        // Qt platform still apply to it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QLatin1String(kLocale));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The function name with the tag of the current row after a colon makes the copy run this
        // single row.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("addUnconvertible:") + QTest::currentDataTag()});
        QVERIFY(child.waitForFinished(60000));
        // Both parts are needed: after a crash the exit code alone says nothing reliable. With the
        // channels merged, the message carries all the copy has printed.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
        return;
    }
    QFETCH(QString, entry);
    QFETCH(bool, added);
    SETTINGS_DATA stored;
    AddThenOk(entry, added, kUnconvertibleMessage, stored);
    if (!QTest::currentTestFailed()) {
        // Compares the stored bytes directly, as Slots would read them as UTF-8. "café" takes four
        // bytes here, the last being 0xE9, where UTF-8 would need five.
        QCOMPARE(QByteArray(stored.szKeyword[0]), added ? entry.toLatin1() : QByteArray());
    }
}

void TestColorDlg::pastedLineBreaks_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("entry");

    // What follows the line break looks like a section of the settings file. Taken into the
    // keyword, it would be written out as lines of its own and change the font size at the next
    // start.
    QTest::newRow("LF ends the paste") << "" << 0 << "WARN\n[FONT]\nsize = 300\n"
                                       << "WARN";
    QTest::newRow("CR LF") << "" << 0 << "ERR\r\nnext"
                           << "ERR";
    QTest::newRow("lone CR") << "" << 0 << "a\rb"
                             << "a";
    // The length is given because the text contains a NUL, at which it would otherwise end before
    // it was ever pasted.
    QTest::newRow("NUL") << "" << 0 << QString::fromUtf16(u"ab\0cd", 5) << "ab";
    QTest::newRow("line break first") << "" << 0 << "\nabc"
                                      << "";
    // The paste is cut at the line break and what stood behind the cursor is kept: "ab" + "X" +
    // "cd".
    QTest::newRow("into the middle, the rest stays") << "abcd" << 2 << "X\nY"
                                                     << "abXcd";
    // Here the pasted letter equals its neighbours, so comparing the texts before and after does
    // not show where the paste went in. The result must still be "ab" + "b" + "b".
    QTest::newRow("equal letters around the cursor") << "abb" << 2 << "b\nq"
                                                     << "abbb";
    QTest::newRow("no line break") << "ab" << 2 << " two words"
                                   << "ab two words";
}

void TestColorDlg::pastedLineBreaks() {
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, pasted);
    QFETCH(QString, entry);

    WindowFixture fixture;
    auto dialog = OpenDialog(fixture, Record(fixture));
    auto* edit = Control<QLineEdit>(dialog.get(), "keywordEntry");
    edit->setText(before);
    // Has to follow setText, which moves the cursor to the end.
    edit->setCursorPosition(cursor);
    QGuiApplication::clipboard()->setText(pasted);
    // Pastes with the platform's own shortcut, so the text takes the way a user's paste takes and
    // not that of setText.
    QTest::keySequence(edit, QKeySequence::Paste);
    QCOMPARE(edit->text(), entry);
    Click(dialog.get(), "addButton");
    Click(dialog.get(), "okButton");
    // With an empty entry, as after a paste that begins with a line break, Add does nothing and
    // the slots stay empty.
    QCOMPARE(Slots(fixture.Setting()),
             Padded(entry.isEmpty() ? QStringList{} : QStringList{entry}));

    // What the file gets is one keyword line in its own section, nothing more.
    QVERIFY(!settings::SaveFile(fixture.Path(QStringLiteral("Quorvel.ini")).toStdString(),
                                fixture.Setting()));
    const QByteArray file = ReadBytes(fixture.Path(QStringLiteral("Quorvel.ini")));
    // A second "[FONT]" would mean that pasted text had become a section of its own.
    QCOMPARE(file.count("[FONT]"), 1);
    // The key2 line has to follow key1 directly, so no further line can have come between them.
    QVERIFY(file.contains("\r\nkey1 = " + entry.toUtf8() + "\r\nkey2 = \r\n"));
}

void TestColorDlg::enterOnFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    // For the rows with -1 the items column tells what the key did; for the others the dialog has
    // closed and its list is not looked at.
    QTest::addColumn<int>("result");  // -1: the dialog stays open
    QTest::addColumn<QStringList>("items");

    const int open = -1;
    QTest::newRow("OK") << QStringLiteral("okButton") << int(Qt::Key_Return)
                        << int(QDialog::Accepted) << QStringList{"kept"};
    QTest::newRow("Cancel") << QStringLiteral("cancelButton") << int(Qt::Key_Return)
                            << int(QDialog::Rejected) << QStringList{"kept"};
    QTest::newRow("Cancel, keypad Enter") << QStringLiteral("cancelButton") << int(Qt::Key_Enter)
                                          << int(QDialog::Rejected) << QStringList{"kept"};
    QTest::newRow("Add") << QStringLiteral("addButton") << int(Qt::Key_Return) << open
                         << QStringList{"kept", "typed"};
    QTest::newRow("Add, keypad Enter") << QStringLiteral("addButton") << int(Qt::Key_Enter) << open
                                       << QStringList{"kept", "typed"};
    // The test selects "kept" before it presses the key, so Delete has something to remove and the
    // list ends up empty.
    QTest::newRow("Delete") << QStringLiteral("deleteButton") << int(Qt::Key_Return) << open
                            << QStringList{};
    QTest::newRow("a colour button")
        << QStringLiteral("textColorButton") << int(Qt::Key_Return) << open << QStringList{"kept"};
}

void TestColorDlg::enterOnFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(QStringList, items);

    WindowFixture fixture;
    SETTINGS_DATA record = Record(fixture);
    SetSlot(record, 0, "kept");
    auto dialog = OpenDialog(fixture, record);
    // Selects the row that Delete needs. The click also copies "kept" into the entry, so the text
    // for Add has to be set after it.
    ClickItem(dialog.get(), 0);
    Control<QLineEdit>(dialog.get(), "keywordEntry")->setText("typed");
    Control<QLineEdit>(dialog.get(), "fontSizeEdit")->setText("9");
    auto* target = Control<QPushButton>(dialog.get(), button);
    FocusOn(dialog.get(), target);
    // The focused button is the default one now; OK is again once the focus leaves it.
    QVERIFY(target->isDefault());
    QCOMPARE(Control<QPushButton>(dialog.get(), "okButton")->isDefault(), button == "okButton");

    // Always present, so a colour dialog opened by the wrong button is answered and counted and
    // does not block the test.
    ColorPicker picker(kMagenta);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(picker.seen.size(), button == "textColorButton" ? 1 : 0);
    QCOMPARE(dialog->isVisible(), result == -1);
    if (result != -1) {
        QCOMPARE(dialog->result(), result);
        // OK stores the 9 from the edit. Cancel leaves the 11 of the record, although the edit had
        // been changed.
        QCOMPARE(fixture.Setting().nFontSize, result == QDialog::Accepted ? 9 : 11);
        return;
    }
    QCOMPARE(Items(dialog.get()), items);
    // The picked colour is in the dialog's working record while the settings, checked next, are
    // still as they were.
    QCOMPARE(dialog->Setting().crText, button == "textColorButton" ? kMagenta : kGreen);
    QVERIFY(SameRecord(fixture.Setting(), record));
    // An edit takes the focus but not the role of default button, so that role has to go back to
    // OK.
    FocusOn(dialog.get(), Control<QWidget>(dialog.get(), "tailLinesEdit"));
    QVERIFY(Control<QPushButton>(dialog.get(), "okButton")->isDefault());
}

QUORVEL_TEST_MAIN(TestColorDlg)
#include "test_colordlg.moc"
