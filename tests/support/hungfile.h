#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// A file system of our own (FUSE) holding one regular file whose reads are never answered, as
// those of a hung network mount are not, until the reader's process is killed or the file
// system ends: then they fail. Its reads can also be answered, or fail, for a while. Mounting
// needs the right to mount (root, or CAP_SYS_ADMIN); without it Mounted() is false.
class HungFile {
  public:
    enum class Reads { Hang, Answer, Fail };

    // Mounts the file system on folder, which must be an empty folder; its reads start as
    // reads says.
    explicit HungFile(const std::string& folder, Reads reads = Reads::Hang);
    // Ends the file system, failing every read still waiting, and unmounts it.
    ~HungFile();
    HungFile(const HungFile&) = delete;
    HungFile& operator=(const HungFile&) = delete;

    bool Mounted() const { return m_serving.joinable(); }
    // The one file: 1 MiB of NULs, as its status says, until SetContent.
    std::string Path() const { return m_folder + "/hung.log"; }
    // From now on reads are answered, hang, or fail with EIO; reads that waited are answered
    // or failed once they no longer hang.
    void SetReads(Reads reads);
    // What the file holds from now on.
    void SetContent(const std::string& content);
    // From now on the file's status says it holds byteCount bytes, whatever its reads give, as
    // some network file systems' does for a while; none: what it holds.
    void SetStatusSize(std::optional<std::uint64_t> byteCount);
    // How many reads of the file have been asked for so far; also the size of the file
    // AskedPath(), for another process to see.
    int ReadCount() const { return m_readCount.load(); }
    std::string AskedPath() const { return m_folder + "/asked"; }

  private:
    struct Read {
        std::uint64_t unique;
        std::uint64_t offset;
        std::uint32_t size;
    };

    void Serve();
    // Answers read as the reads are now; false when it is to wait. m_mutex held.
    bool Answer(const Read& read);

    std::string m_folder;
    int m_device = -1;   // the file system's end of /dev/fuse
    int m_stop = -1;     // an eventfd that tells Serve to return
    int m_wake = -1;     // an eventfd that tells Serve the reads changed
    std::mutex m_mutex;  // guards what follows
    Reads m_reads;
    std::string m_content;
    std::optional<std::uint64_t> m_statusSize;
    std::deque<Read> m_waiting;
    std::atomic<int> m_readCount{0};
    std::thread m_serving;
};
