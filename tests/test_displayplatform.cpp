// The window system the program asks Qt for, chosen from the environment before the
// application object exists, and the one note on standard error when placement is lost.
#include <QCoreApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/displayplatform.h"
#include "support/selfrun.h"

namespace {

// Run as a child with this argument, the program applies its choice to its own environment,
// prints QT_QPA_PLATFORM as it is then (nothing when unset) and ends.
constexpr std::string_view kSelect = "--select-display-platform";

// The variables the choice reads, in the order of each row's values.
QStringList Variables() {
    return {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
}

int SelectAndPrint() {
    desktop::SelectDisplayPlatform();
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    std::fputs(chosen ? chosen : "", stdout);
    return 0;
}

}  // namespace

class TestDisplayPlatform : public QObject {
    Q_OBJECT

  private slots:
    void choice_data();
    void choice();
    // The same environments seen by a fresh process, which applies the choice to itself.
    void selection_data();
    void selection();
};

void TestDisplayPlatform::choice_data() {
    // QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE; null leaves one unset.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("qtPlatform");
    QTest::addColumn<bool>("note");

    const QString unset;
    QTest::newRow("XWayland on a Wayland desktop: X11")
        << QStringList{unset, ":1", "wayland-0", "wayland"} << "xcb" << false;
    QTest::newRow("X11 desktop") << QStringList{unset, ":0", unset, "x11"} << "xcb" << false;
    QTest::newRow("empty QT_QPA_PLATFORM is no choice")
        << QStringList{"", ":0", "wayland-0", unset} << "xcb" << false;
    QTest::newRow("the user's platform kept on Wayland")
        << QStringList{"wayland", ":1", "wayland-0", "wayland"} << "wayland" << false;
    QTest::newRow("the user's platform kept without any display")
        << QStringList{"offscreen", unset, unset, unset} << "offscreen" << false;
    QTest::newRow("Wayland without X: native, with a note")
        << QStringList{unset, unset, "wayland-0", "wayland"} << "" << true;
    QTest::newRow("empty DISPLAY is no X display")
        << QStringList{unset, "", "wayland-0", unset} << "" << true;
    QTest::newRow("Wayland session named only by its type")
        << QStringList{unset, unset, unset, "wayland"} << "" << true;
    QTest::newRow("no display at all: Qt's own choice")
        << QStringList{unset, unset, unset, "tty"} << "" << false;
}

void TestDisplayPlatform::choice() {
    QFETCH(QStringList, values);
    QFETCH(QString, qtPlatform);
    QFETCH(bool, note);

    const QStringList variables = Variables();
    const desktop::DisplayPlatform chosen =
        desktop::ChooseDisplayPlatform([&](std::string_view name) {
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (variables.at(i) == QLatin1String(name.data(), name.size()) &&
                    !values.at(i).isNull()) {
                    return std::optional<std::string>(values.at(i).toStdString());
                }
            }
            return std::optional<std::string>();
        });
    // The choice leaves a platform the user named where it is.
    QCOMPARE(QString::fromStdString(chosen.qtPlatform),
             values.at(0).isEmpty() ? qtPlatform : QString());
    QCOMPARE(chosen.placementUnavailable, note);
}

void TestDisplayPlatform::selection_data() { choice_data(); }

void TestDisplayPlatform::selection() {
    QFETCH(QStringList, values);
    QFETCH(QString, qtPlatform);
    QFETCH(bool, note);

    const selfrun::Output child =
        selfrun::Run(QString::fromLatin1(kSelect.data(), kSelect.size()), Variables(), values);
    QCOMPARE(child.exitCode, 0);
    QCOMPARE(QString::fromUtf8(child.out), qtPlatform);
    const QString errors = QString::fromUtf8(child.err);
    if (note) {
        QCOMPARE(errors.count(u'\n'), 1);
        QVERIFY2(errors.contains(QStringLiteral("not available")), qPrintable(errors));
    } else {
        QCOMPARE(errors, QString());
    }
}

int main(int argc, char** argv) {
    if (argc == 2 && argv[1] == kSelect) {
        return SelectAndPrint();
    }
    QCoreApplication app(argc, argv);
    TestDisplayPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_displayplatform.moc"
