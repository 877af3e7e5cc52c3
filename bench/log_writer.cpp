// A separate process that appends to a log at a steady rate, as a program writing its log
// would: LENGTH-byte lines (line feed included) at RATE lines a second for SECONDS seconds,
// each line written on its own, on a schedule that does not drift.
//   log_writer LOGFILE RATE SECONDS [LENGTH]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

void AddNanoseconds(timespec& time, long nanoseconds) {
    time.tv_nsec += nanoseconds;
    while (time.tv_nsec >= 1000000000L) {
        time.tv_nsec -= 1000000000L;
        ++time.tv_sec;
    }
}

// "<number> " and then letters, up to length - 1 bytes, and a line feed.
std::string Line(long number, std::size_t length) {
    std::string line = std::to_string(number) + ' ';
    for (std::size_t i = line.size(); i + 1 < length; ++i) {
        line += static_cast<char>('a' + i % 26);
    }
    line.resize(length - 1);
    line += '\n';
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s LOGFILE RATE SECONDS [LENGTH]\n", argv[0]);
        return 2;
    }
    const long rate = std::atol(argv[2]);
    const double seconds = std::atof(argv[3]);
    const long length = argc == 5 ? std::atol(argv[4]) : 100;
    if (rate < 1 || seconds <= 0 || length < 2) {
        std::fprintf(stderr, "%s: RATE and SECONDS must be positive, LENGTH at least 2\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const long lines = static_cast<long>(seconds * static_cast<double>(rate));
    const long period = 1000000000L / rate;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long n = 1; n <= lines; ++n) {
        const std::string line = Line(n, static_cast<std::size_t>(length));
        if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            std::perror(argv[1]);
            return 1;
        }
        AddNanoseconds(next, period);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
    close(fd);
    return EXIT_SUCCESS;
}
