// A writer that logs through the C library's stream with a 4 KiB buffer, as many programs
// do: the log grows by whole buffers, cut anywhere in a line. It appends (the log opened
// with "a"), so that after a copy-truncate rotation it writes at the start of the cut file.
//
// Usage: buffered_writer <log> <lines> <lines per second>. Line k is "line <k, six digits> "
// and some letters; the last buffer is written when the writer ends.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s log lines lines-per-second\n", argv[0]);
        return 2;
    }
    const long lineCount = std::strtol(argv[2], nullptr, 10);
    const long perSecond = std::strtol(argv[3], nullptr, 10);
    std::FILE* log = std::fopen(argv[1], "a");
    if (!log || perSecond <= 0 || std::setvbuf(log, nullptr, _IOFBF, 4096) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    for (long k = 1; k <= lineCount; ++k) {
        const std::string letters(static_cast<std::size_t>(10 + k * 7 % 60), "abcdefgh"[k % 8]);
        std::fprintf(log, "line %06ld %s\n", k, letters.c_str());
        std::this_thread::sleep_until(start + std::chrono::microseconds(k * 1000000 / perSecond));
    }
    return std::fclose(log) == 0 ? 0 : 2;
}
