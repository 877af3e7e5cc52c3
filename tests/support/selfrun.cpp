/*
 * Starts this executable as a child process with a changed copy of the environment, waits for it
 * and collects its exit code and both outputs.
 */
#include "support/selfrun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace selfrun {

Output Run(const QString& argument, const QStringList& variables, const QStringList& values) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (qsizetype i = 0; i < variables.size(); ++i) {
        // Removed first, so a null value, or a values list shorter than variables, leaves the
        // variable unset in the child.
        environment.remove(variables.at(i));
        if (i < values.size() && !values.at(i).isNull()) {
            environment.insert(variables.at(i), values.at(i));
        }
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {argument});
    Output output;
    if (child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit) {
        output.exitCode = child.exitCode();
    }
    output.out = child.readAllStandardOutput();
    output.err = child.readAllStandardError();
    return output;
}

}  // namespace selfrun
