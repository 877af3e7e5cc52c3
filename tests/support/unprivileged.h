#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// File permissions do not bind root, and the suite runs as root in CI. A case that needs them
// runs its body in this process when it is not root, and otherwise in a copy of this test
// executable started for that one test function as user nobody (setpriv, from util-linux).
// The copy lives, and runs, in a fresh folder under /tmp: the checkout and the build folder
// may lie where nobody cannot go (a clone in root's home folder).
namespace unprivileged {

inline constexpr char kFolderVariable[] = "QUORVEL_UNPRIVILEGED_FOLDER";
// User and group nobody, as whom the copy runs; a root test also hands files to them.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// True in such a copy: the test function then only runs its body on ChildFolder().
inline bool InChild() { return qEnvironmentVariableIsSet(kFolderVariable); }
inline QString ChildFolder() { return qEnvironmentVariable(kFolderVariable); }

// Runs body(folder) where file permissions apply. When root, folder and the files the body
// needs must be reachable by nobody; the copy's failure fails the calling test. testFunction
// may name one row of a data-driven function as "function:row".
inline void Run(const char* testFunction, const QString& folder,
                const std::function<void(const QString&)>& body) {
    if (::geteuid() != 0) {
        body(folder);
        return;
    }
    QTemporaryDir copyFolder(QDir::tempPath() + QStringLiteral("/quorvel-unprivileged-XXXXXX"));
    QVERIFY(copyFolder.isValid());
    const QString copy = copyFolder.filePath(QStringLiteral("test"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    const auto everyoneRuns = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                              QFile::ExeOther;
    QVERIFY(QFile::setPermissions(copyFolder.path(), everyoneRuns));
    QVERIFY(QFile::setPermissions(copy, everyoneRuns));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kFolderVariable, folder);
    // The leak checker's suppression file may be out of nobody's reach; the parent run of
    // the same code is checked for leaks already.
    environment.remove(QStringLiteral("LSAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // ThreadSanitizer's suppressions (of Qt's own code) are needed in the copy too: they go
    // beside it, where nobody can read them.
    static const QRegularExpression suppressions(QStringLiteral("suppressions=([^:]*)"));
    QString threadOptions = environment.value(QStringLiteral("TSAN_OPTIONS"));
    if (const QRegularExpressionMatch match = suppressions.match(threadOptions); match.hasMatch()) {
        const QString readable = copyFolder.filePath(QStringLiteral("tsan.supp"));
        QVERIFY(QFile::copy(match.captured(1), readable));
        QVERIFY(QFile::setPermissions(readable, QFile::ReadOwner | QFile::ReadOther));
        threadOptions.replace(match.capturedStart(1), match.capturedLength(1), readable);
        environment.insert(QStringLiteral("TSAN_OPTIONS"), threadOptions);
    }
    child.setProcessEnvironment(environment);
    // The current directory of this process may be out of nobody's reach.
    child.setWorkingDirectory(copyFolder.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("setpriv",
                {"--reuid=" + QString::number(kNobody), "--regid=" + QString::number(kNoGroup),
                 "--clear-groups", copy, testFunction});
    QVERIFY2(child.waitForStarted(), "setpriv could not be started");
    child.waitForFinished(-1);
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

}  // namespace unprivileged
