/*
 * Runs the benchmarks inside one application object and one scratch folder. The helpers reach both
 * through static pointers, so paths and settings can be asked for only while RunWindowBenchmarks
 * is running.
 */
#include "support/benchsession.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "app/CQuorvelApp.h"

namespace {

QTemporaryDir* g_dir = nullptr;

}  // namespace

int RunWindowBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must come before the application object, since Qt picks its platform plugin when that is
        // constructed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    CQuorvelApp app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    if (app.LoadSettings()) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    app.ExitInstance();
    // Leaves the folder before dir's destructor removes it.
    QDir::setCurrent(previous);
    g_dir = nullptr;
    return EXIT_SUCCESS;
}

QString BenchFilePath(const QString& name) { return g_dir->filePath(name); }

SETTINGS_DATA& BenchStore() { return *CQuorvelApp::Instance()->m_setting; }

long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    // The file counts in pages: 25600 resident pages of 4096 bytes are 100 MiB. The result is 0
    // when it cannot be read.
    return resident * sysconf(_SC_PAGESIZE);
}
