#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Tests whose subject is read from the environment once per process start this test
// executable again with one argument, in an environment of their making, and read what the
// copy printed.
namespace selfrun {

struct Output {
    int exitCode = -1;  // -1 when the copy did not end within a minute or crashed
    QByteArray out;
    QByteArray err;
};

// Runs this executable with argument, in this process's environment with each of variables
// set to the value of the same index (a null value unsets the variable).
Output Run(const QString& argument, const QStringList& variables, const QStringList& values);

}  // namespace selfrun
