// A writer that logs through the C library's stream with a 4 KiB buffer, as many programs
// do: the log grows by whole buffers, cut anywhere in a line. It appends (the log opened
// with "a"), so that after a copy-truncate rotation it writes at the start of the cut file.
//
// Usage: buffered_writer <log> <lines per second>. Line k is "line <k, six digits> " and
// some letters; it writes until it is sent SIGTERM, then writes its last buffer and ends.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t stopped = 0;

void Stop(int) { stopped = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s log lines-per-second\n", argv[0]);
        return 2;
    }
    const long perSecond = std::strtol(argv[2], nullptr, 10);
    std::FILE* log = std::fopen(argv[1], "a");
    if (!log || perSecond <= 0 || std::setvbuf(log, nullptr, _IOFBF, 4096) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::signal(SIGTERM, Stop);
    const auto start = std::chrono::steady_clock::now();
    for (long k = 1; !stopped; ++k) {
        const std::string letters(static_cast<std::size_t>(10 + k * 7 % 60), "abcdefgh"[k % 8]);
        std::fprintf(log, "line %06ld %s\n", k, letters.c_str());
        std::this_thread::sleep_until(start + std::chrono::microseconds(k * 1000000 / perSecond));
    }
    return std::fclose(log) == 0 ? 0 : 2;
}
