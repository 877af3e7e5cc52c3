#pragma once

#include <QString>

class CSettings;

// What the Google Benchmark programs that drive the real window share.

// Runs the benchmarks named on the command line inside an application object (offscreen
// unless QT_QPA_PLATFORM says otherwise), with a ready settings store in a scratch folder
// that is the current directory meanwhile. The program's exit code.
int RunWindowBenchmarks(int argc, char** argv);

// A path in that scratch folder, for the logs a benchmark writes.
QString BenchFilePath(const QString& name);

// The settings store the windows of the benchmarks are made with.
CSettings& BenchStore();

// The memory the process holds now (its resident set), in bytes.
long ResidentBytes();
