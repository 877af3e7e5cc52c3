// The writer of the soak test: a separate process that writes a log the way real writers do,
// for a given time. Lines are written in parts at random split points with pauses between
// them, some long, some ending in CR LF, some holding the keywords ERROR or FATAL anywhere;
// now and then the log is cut and written anew at once, copied beside itself and then cut
// while the lines just written are not shown yet (copy-truncate as logrotate does it),
// renamed away while the writer goes on appending to it for a while before it reopens the
// path, or removed and made anew.
//
// Every byte written to each file the log goes through (one "generation" per file, or per
// cut) is also appended to <journal>/gen-<n>, so that the test can tell what the view must
// show. Before each cut without a copy, rename or removal the writer makes <journal>/sync-<k>
// and waits for <journal>/ack-<k>: the test then checks that everything written so far is
// shown.
//
// Usage: soak_writer <log> <journal folder> <seconds> <seed>; prints its counts at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Counts {
    long lines = 0;
    long cuts = 0;
    long copyCuts = 0;
    long rotations = 0;
    long removals = 0;
    long long bytes = 0;
};

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::exit(2);
}

void WriteAll(int descriptor, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written <= 0) Fail("write");
        done += static_cast<std::size_t>(written);
    }
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool Exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

class Writer {
  public:
    Writer(std::string log, std::string journal, unsigned seed)
        : m_log(std::move(log)), m_journal(std::move(journal)), m_random(seed) {
        m_file = OpenLog();
        m_generation = 1;
        m_genFile = OpenJournal(m_generation);
    }

    void Run(int seconds) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
        Clock::time_point nextEvent = Clock::now() + EventGap();
        while (Clock::now() < end) {
            WriteLine(m_file, m_genFile, m_generation, m_lineOfGen);
            if (Chance(0.3)) Sleep(Between(0, 120));
            if (Clock::now() >= nextEvent) {
                const int kind = Between(0, 11);
                if (kind < 3) {
                    Cut();
                } else if (kind < 6) {
                    CopyCut();
                } else if (kind < 10) {
                    Rotate();
                } else {
                    Remove();
                }
                nextEvent = Clock::now() + EventGap();
            }
        }
        Sync();
        std::printf("lines=%ld cuts=%ld copy-cuts=%ld rotations=%ld removals=%ld bytes=%lld\n",
                    m_counts.lines, m_counts.cuts, m_counts.copyCuts, m_counts.rotations,
                    m_counts.removals, m_counts.bytes);
    }

  private:
    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    bool Chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    std::chrono::milliseconds EventGap() { return std::chrono::milliseconds(Between(1200, 2500)); }

    int OpenLog() {
        const int descriptor = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (descriptor < 0) Fail("open log");
        return descriptor;
    }

    int OpenJournal(int generation) {
        const std::string path = m_journal + "/gen-" + std::to_string(generation);
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (descriptor < 0) Fail("open journal");
        return descriptor;
    }

    // One line of a length drawn from a mix of short, long and very long lines, or a line
    // over 64 KiB when veryLong.
    std::string MakeLine(int generation, long number, bool veryLong = false) {
        // Built piece by piece: g++ 12 at -O3 warns falsely on "g" + std::to_string(...).
        std::string line = "g";
        line += std::to_string(generation);
        line += " l";
        line += std::to_string(number);
        line += ' ';
        const int kind = veryLong ? 99 : Between(0, 99);
        const int length = kind < 70   ? Between(0, 120)
                           : kind < 90 ? Between(120, 2000)
                           : kind < 98 ? Between(9000, 30000)
                                       : Between(65000, 140000);
        static const char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789-:=[]";
        for (int i = 0; i < length; ++i) {
            line += kLetters[Between(0, sizeof kLetters - 2)];
        }
        for (const char* keyword : {"ERROR", "FATAL"}) {
            if (Chance(0.3)) {
                line.insert(std::uniform_int_distribution<std::size_t>(0, line.size())(m_random),
                            keyword);
            }
        }
        line += Chance(0.2) ? "\r\n" : "\n";
        return line;
    }

    // Writes a line in up to four parts, with pauses between them now and then.
    void WriteLine(int file, int genFile, int generation, long& lineOfGen) {
        const std::string line = MakeLine(generation, ++lineOfGen);
        std::size_t done = 0;
        const int parts = Between(1, 4);
        for (int part = 1; part <= parts; ++part) {
            const std::size_t end = part == parts ? line.size()
                                                  : std::uniform_int_distribution<std::size_t>(
                                                        done, line.size())(m_random);
            const std::string piece = line.substr(done, end - done);
            WriteAll(genFile, piece);
            WriteAll(file, piece);
            done = end;
            if (part < parts && Chance(0.4)) Sleep(Between(0, 150));
        }
        ++m_counts.lines;
        m_counts.bytes += static_cast<long long>(line.size());
    }

    void StartGeneration() {
        ::close(m_genFile);
        m_genFile = OpenJournal(++m_generation);
        m_lineOfGen = 0;
    }

    // Waits until the test has seen everything written so far.
    void Sync() {
        const std::string sync = m_journal + "/sync-" + std::to_string(++m_syncs);
        const int descriptor = ::open(sync.c_str(), O_WRONLY | O_CREAT, 0600);
        if (descriptor < 0) Fail("sync");
        ::close(descriptor);
        const std::string ack = m_journal + "/ack-" + std::to_string(m_syncs);
        const Clock::time_point give_up = Clock::now() + std::chrono::seconds(120);
        while (!Exists(ack)) {
            if (Clock::now() > give_up) Fail("no ack");
            Sleep(5);
        }
    }

    // A cut without a copy: the log is cut and written anew at once, half the time past its old
    // end.
    void Cut() {
        Sync();
        struct stat status;
        if (::fstat(m_file, &status) != 0) Fail("fstat");
        const long long oldSize = status.st_size;
        if (::ftruncate(m_file, 0) != 0) Fail("ftruncate");
        StartGeneration();
        std::string burst;
        const bool pastOldEnd = Chance(0.5);
        do {
            // Lines over 64 KiB reach past the old end quickly and cost the follower little.
            const bool veryLong =
                pastOldEnd && static_cast<long long>(burst.size()) + 70000 < oldSize;
            burst += MakeLine(m_generation, ++m_lineOfGen, veryLong);
            ++m_counts.lines;
        } while (pastOldEnd ? static_cast<long long>(burst.size()) <= oldSize : Chance(0.5));
        WriteAll(m_genFile, burst);
        WriteAll(m_file, burst);
        m_counts.bytes += static_cast<long long>(burst.size());
        ++m_counts.cuts;
    }

    // Copy-truncate as logrotate does it, with a burst of lines just written that the follower
    // cannot have shown yet: the log is copied beside itself under a name of its own, then
    // cut; the writer goes on at the start of the cut file.
    void CopyCut() {
        std::string burst;
        for (int i = Between(20, 60); i > 0; --i) {
            burst += MakeLine(m_generation, ++m_lineOfGen);
            ++m_counts.lines;
        }
        WriteAll(m_genFile, burst);
        WriteAll(m_file, burst);
        m_counts.bytes += static_cast<long long>(burst.size());
        ++m_counts.copyCuts;
        const std::string copy = Chance(0.5)
                                     ? m_log + "." + std::to_string(m_counts.copyCuts + 1)
                                     : m_log + "-20261220-" + std::to_string(m_counts.copyCuts);
        CopyLog(copy);
        if (::ftruncate(m_file, 0) != 0) Fail("ftruncate");
        StartGeneration();
    }

    void CopyLog(const std::string& copy) {
        const int from = ::open(m_log.c_str(), O_RDONLY);
        const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (from < 0 || to < 0) Fail("copy");
        char buffer[65536];
        for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) != 0;) {
            if (got < 0) Fail("read log");
            WriteAll(to, std::string(buffer, static_cast<std::size_t>(got)));
        }
        ::close(from);
        ::close(to);
    }

    // Rename rotation: the log is renamed away and made anew; the writer goes on appending to
    // the renamed file for a while, with short pauses, before it writes only to the new one.
    void Rotate() {
        Sync();
        const std::string rotated = m_log + ".1";
        if (::rename(m_log.c_str(), rotated.c_str()) != 0) Fail("rename");
        const int oldFile = m_file;
        const int oldGenFile = m_genFile;
        const int oldGeneration = m_generation;
        long oldLineOfGen = m_lineOfGen;
        m_file = OpenLog();
        m_genFile = OpenJournal(++m_generation);
        m_lineOfGen = 0;
        const Clock::time_point lateEnd =
            Clock::now() + std::chrono::milliseconds(Between(200, 700));
        while (Clock::now() < lateEnd) {
            if (Chance(0.7)) {
                WriteLine(oldFile, oldGenFile, oldGeneration, oldLineOfGen);
            } else {
                WriteLine(m_file, m_genFile, m_generation, m_lineOfGen);
            }
            Sleep(Between(0, 150));
        }
        ::close(oldFile);
        ::close(oldGenFile);
        ++m_counts.rotations;
    }

    // The log is removed; a little later the writer makes it anew.
    void Remove() {
        Sync();
        ::close(m_file);
        if (::unlink(m_log.c_str()) != 0) Fail("unlink");
        Sleep(Between(0, 300));
        m_file = OpenLog();
        StartGeneration();
        ++m_counts.removals;
    }

    std::string m_log;
    std::string m_journal;
    std::mt19937 m_random;
    int m_file = -1;
    int m_genFile = -1;
    int m_generation = 0;
    long m_lineOfGen = 0;
    long m_syncs = 0;
    Counts m_counts;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s log journal seconds seed\n", argv[0]);
        return 2;
    }
    Writer writer(argv[1], argv[2], static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
    writer.Run(std::atoi(argv[3]));
    return 0;
}
