// Qt's own dialog texts follow the user's language, as the environment of the process says.
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <string_view>

#include "app/CQuorvelApp.h"
#include "support/selfrun.h"

namespace {

// Run as a child with this argument, the program makes the application object, prints the
// texts Qt gives its standard dialogs, one a line, and ends.
constexpr std::string_view kPrintDialogTexts = "--print-dialog-texts";

void PrintLine(const QString& text) { std::printf("%s\n", text.toUtf8().constData()); }

int PrintDialogTexts(int argc, char** argv) {
    CQuorvelApp app(argc, argv);
    QMessageBox box(QMessageBox::Warning, QString(), QString(),
                    QMessageBox::Ok | QMessageBox::Cancel);
    PrintLine(box.button(QMessageBox::Cancel)->text());
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    PrintLine(files.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text());
    PrintLine(files.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text());
    QColorDialog colors;
    colors.setOption(QColorDialog::DontUseNativeDialog);
    // The first label of the colour dialog heads its basic colours.
    PrintLine(colors.findChild<QLabel*>()->text());
    return 0;
}

}  // namespace

class TestQtTranslations : public QObject {
    Q_OBJECT

  private slots:
    void dialogTexts_data();
    void dialogTexts();
};

void TestQtTranslations::dialogTexts_data() {
    // LANGUAGE, LC_ALL, LC_MESSAGES, LANG; a null value leaves the variable unset.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("texts");

    const QString unset;
    const QStringList japanese = {QStringLiteral("キャンセル"), QStringLiteral("アドレス:"),
                                  QStringLiteral("ファイル名(&N):"),
                                  QStringLiteral("基本カラー(&B)")};
    const QStringList english = {QStringLiteral("Cancel"), QStringLiteral("Look in:"),
                                 QStringLiteral("File &name:"), QStringLiteral("&Basic colors")};
    QTest::newRow("Japanese LANG") << QStringList{unset, unset, unset, "ja_JP.UTF-8"} << japanese;
    QTest::newRow("Japanese LC_ALL over English LANG")
        << QStringList{unset, "ja_JP.UTF-8", unset, "en_US.UTF-8"} << japanese;
    QTest::newRow("Japanese first in LANGUAGE")
        << QStringList{"ja:en", unset, unset, "en_US.UTF-8"} << japanese;
    QTest::newRow("English LC_MESSAGES over Japanese LANG")
        << QStringList{unset, unset, "en_US.UTF-8", "ja_JP.UTF-8"} << english;
    QTest::newRow("C locale") << QStringList{unset, unset, unset, "C"} << english;
    QTest::newRow("nothing set") << QStringList{unset, unset, unset, unset} << english;
}

void TestQtTranslations::dialogTexts() {
    QFETCH(QStringList, values);
    QFETCH(QStringList, texts);

    const selfrun::Output child =
        selfrun::Run(QString::fromLatin1(kPrintDialogTexts.data(), kPrintDialogTexts.size()),
                     {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}, values);
    QCOMPARE(child.exitCode, 0);
    QCOMPARE(QString::fromUtf8(child.out).split(u'\n', Qt::SkipEmptyParts), texts);
}

int main(int argc, char** argv) {
    if (argc == 2 && argv[1] == kPrintDialogTexts) {
        return PrintDialogTexts(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestQtTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_qttranslations.moc"
