// How the command line that Qt leaves over is read: files, "--", "-" and the options; and which
// lines are answered before Qt has taken its own options.
#include <QTest>

#include "app/CommandLine.h"

using Action = CommandLine::Action;

// QtTest runs a slot ending in _data first and then calls the slot of the same name once for each
// row, so the two names must stay in step. The rows are plain strings handed straight to the
// parser; Qt itself never sees these options.
class TestArguments : public QObject {
    Q_OBJECT

  private slots:
    void parse_data();
    void parse();
    void answeredBeforeQt_data();
    void answeredBeforeQt();
};

// The action travels as int because QFETCH needs the very type the column was declared with, and
// parse() casts its result the same way. Files are expected with Run only: the other rows want an
// empty list even where a file came first.
void TestArguments::parse_data() {
    QTest::addColumn<QStringList>("arguments");  // after the program's name
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("option");
    const QString none;
    QTest::newRow("nothing") << QStringList{} << int(Action::Run) << QStringList{} << none;
    QTest::newRow("absolute file") << QStringList{"/var/log/app.log"} << int(Action::Run)
                                   << QStringList{"/var/log/app.log"} << none;
    QTest::newRow("relative file")
        << QStringList{"logs/app.log"} << int(Action::Run) << QStringList{"logs/app.log"} << none;
    QTest::newRow("any name") << QStringList{"README"} << int(Action::Run) << QStringList{"README"}
                              << none;
    QTest::newRow("two files") << QStringList{"a.log", "/b.log"} << int(Action::Run)
                               << QStringList{"a.log", "/b.log"} << none;
    QTest::newRow("- alone is a file")
        << QStringList{"-"} << int(Action::Run) << QStringList{"-"} << none;
    // The first "--" ends the options and is dropped. What follows is taken as it stands, so
    // "--help" asks for nothing here and the second "--" is a file name.
    QTest::newRow("after --, a dash name is a file")
        << QStringList{"--", "-x.log", "--help", "--"} << int(Action::Run)
        << QStringList{"-x.log", "--help", "--"} << none;
    QTest::newRow("file, then --")
        << QStringList{"a.log", "--"} << int(Action::Run) << QStringList{"a.log"} << none;
    QTest::newRow("-h") << QStringList{"-h"} << int(Action::Help) << QStringList{} << none;
    QTest::newRow("--help after a file")
        << QStringList{"a.log", "--help"} << int(Action::Help) << QStringList{} << none;
    QTest::newRow("--version") << QStringList{"--version"} << int(Action::Version) << QStringList{}
                               << none;
    // What follows the first option has no say: "--bogus" changes neither the action nor the
    // option text here, while in the next row, where it comes first, it decides.
    QTest::newRow("the first option decides")
        << QStringList{"--version", "--bogus"} << int(Action::Version) << QStringList{} << none;
    QTest::newRow("unknown before known")
        << QStringList{"--bogus", "--help"} << int(Action::UnknownOption) << QStringList{}
        << "--bogus";
    // Of the two known options only help has a short form, so "-v" is reported as unknown, dash
    // included.
    QTest::newRow("a single dash and a letter")
        << QStringList{"-v"} << int(Action::UnknownOption) << QStringList{} << "-v";
    QTest::newRow("an option with a value")
        << QStringList{"--help=all"} << int(Action::UnknownOption) << QStringList{} << "--help=all";
}

void TestArguments::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, files);
    QFETCH(QString, option);
    // The first element stands for the program's name. The "nothing" row expects no files, so the
    // parser has to pass over it.
    std::vector<std::string> argv{"quorvel"};
    for (const QString& argument : arguments) {
        argv.push_back(argument.toStdString());
    }
    const CommandLine line = ParseCommandLine(argv);
    QCOMPARE(int(line.action), action);
    QStringList parsed;
    for (const std::string& file : line.files) {
        parsed << QString::fromStdString(file);
    }
    QCOMPARE(parsed, files);
    // Where no option is reported, the expected text is a null QString, which compares equal to
    // the empty one made here.
    QCOMPARE(QString::fromStdString(line.option), option);
}

void TestArguments::answeredBeforeQt_data() {
    QTest::addColumn<QStringList>("arguments");  // after the program's name, before Qt's turn
    QTest::addColumn<bool>("answered");
    QTest::newRow("a file") << QStringList{"app.log"} << false;
    QTest::newRow("--help") << QStringList{"--help"} << true;
    QTest::newRow("--version after a file") << QStringList{"app.log", "--version"} << true;
    QTest::newRow("unknown long option") << QStringList{"--bogus"} << true;
    QTest::newRow("unknown short option after a file") << QStringList{"a.log", "-x"} << true;
    QTest::newRow("unknown option before Qt's")
        << QStringList{"--bogus", "-style", "fusion"} << true;
    // The first option decides again: "-platform" is Qt's, so the line is left to Qt despite the
    // later "--bogus". The row above has the opposite order and is answered at once.
    QTest::newRow("Qt's option first") << QStringList{"-platform", "offscreen", "--bogus"} << false;
    QTest::newRow("Qt's option with two dashes")
        << QStringList{"--platform", "offscreen", "--help"} << false;
    QTest::newRow("Qt's option with its value after =") << QStringList{"-style=fusion"} << false;
    QTest::newRow("an option of Qt's X11 platform") << QStringList{"-display", ":1"} << false;
    QTest::newRow("a name that only starts like Qt's") << QStringList{"-platforms"} << true;
}

void TestArguments::answeredBeforeQt() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, answered);
    std::vector<std::string> argv{"quorvel"};
    for (const QString& argument : arguments) {
        argv.push_back(argument.toStdString());
    }
    QCOMPARE(AnsweredBeforeQt(ParseCommandLine(argv)), answered);
}

QTEST_GUILESS_MAIN(TestArguments)
#include "test_arguments.moc"
