// Opens a log the way the follower does (Open, a scan for the last 100 physical lines,
// PlaceAtTail) and prints what the scan found, so that scripts can time the opening of a large
// file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "logfile/tailscan.h"
#include "logfile/textstream.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LOGFILE\n", argv[0]);
        return 2;
    }
    const auto stream = logfile::TextStream::Open(std::string(argv[1]));
    if (!stream) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    const logfile::TailPosition tail = stream->PlaceAtTail(
        logfile::ScanTail(stream->Descriptor(), logfile::LineCount{100}, logfile::kWholeLines));
    std::printf("%llu lines, %llu skipped\n",
                static_cast<unsigned long long>(tail.lineCount.Value()),
                static_cast<unsigned long long>(tail.skippedCount.Value()));
    return EXIT_SUCCESS;
}
