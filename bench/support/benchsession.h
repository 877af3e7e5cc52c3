#pragma once

#include <QString>

#include "settings/SettingsData.h"

// What the Google Benchmark programs that drive the real window share.

// Runs the benchmarks named on the command line inside an application object (offscreen
// unless QT_QPA_PLATFORM says otherwise), with the settings loaded as at start-up in a scratch
// folder that is the current directory meanwhile. The program's exit code.
int RunWindowBenchmarks(int argc, char** argv);

// A path in that scratch folder, for the logs a benchmark writes.
QString BenchFilePath(const QString& name);

// The settings the windows of the benchmarks are made with.
SETTINGS_DATA& BenchStore();

// The memory the process holds now (its resident set), in bytes.
long ResidentBytes();
