#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// A file system of our own (FUSE) holding one regular file whose reads, opens and looks at its
// status are never answered, as those of a hung network mount are not, until the asking
// process is killed or the file system ends: then they fail. Each kind can also be answered, or
// fail, for a while. Mounting needs the right to mount (root, or CAP_SYS_ADMIN); without it
// Mounted() is false.
class HungFile {
  public:
    // How the requests of one kind are met.
    enum class Replies { Hang, Answer, Fail };

    // Mounts the file system on folder, which must be an empty folder; its reads start as
    // reads says, its opens and looks answered.
    explicit HungFile(const std::string& folder, Replies reads = Replies::Hang);
    // Ends the file system, failing every request still waiting, and unmounts it.
    ~HungFile();
    HungFile(const HungFile&) = delete;
    HungFile& operator=(const HungFile&) = delete;

    bool Mounted() const { return m_serving.joinable(); }
    // The one file: 1 MiB of NULs, as its status says, until SetContent.
    std::string Path() const { return m_folder + "/hung.log"; }
    // From now on the file's reads, its opens, or the looks at its status (getattr, as fstat
    // and stat ask once a name is found) are answered, hang, or fail with EIO; the requests of
    // that kind that waited are answered or failed in turn once they no longer hang. Finding
    // the name is always answered.
    void SetReads(Replies reads);
    void SetOpens(Replies opens);
    void SetLooks(Replies looks);
    // What the file holds from now on.
    void SetContent(const std::string& content);
    // From now on the file's status says it holds byteCount bytes, whatever its reads give, as
    // some network file systems' does for a while; none: what it holds.
    void SetStatusSize(std::optional<std::uint64_t> byteCount);
    // How many reads of the file have been asked for so far; also the size of the file
    // AskedPath(), for another process to see.
    int ReadCount() const { return m_readCount.load(); }
    std::string AskedPath() const { return m_folder + "/asked"; }
    // How many opens, and how many looks at its status, of the file have been asked for so far.
    int OpenCount() const { return m_openCount.load(); }
    int LookCount() const { return m_lookCount.load(); }

  private:
    enum class Kind { Read, Open, Look };
    struct Request {
        Kind kind;
        std::uint64_t unique;
        std::uint64_t offset;  // of a read
        std::uint32_t size;    // of a read
    };

    void Serve();
    // Sets how the requests of kind are met and answers those that waited.
    void SetReplies(Kind kind, Replies replies);
    // How the requests of kind are met now. m_mutex held.
    Replies& RepliesTo(Kind kind);
    // Answers request as its kind's requests are now met; false when it is to wait. m_mutex
    // held.
    bool Answer(const Request& request);
    // Answers request in its turn: at once, unless it is to wait or one of its kind waits.
    // m_mutex held.
    void Take(const Request& request);

    std::string m_folder;
    int m_device = -1;   // the file system's end of /dev/fuse
    int m_stop = -1;     // an eventfd that tells Serve to return
    int m_wake = -1;     // an eventfd that tells Serve the replies changed
    std::mutex m_mutex;  // guards what follows
    Replies m_reads;
    Replies m_opens = Replies::Answer;
    Replies m_looks = Replies::Answer;
    std::string m_content;
    std::optional<std::uint64_t> m_statusSize;
    std::deque<Request> m_waiting;
    std::atomic<int> m_readCount{0};
    std::atomic<int> m_openCount{0};
    std::atomic<int> m_lookCount{0};
    std::thread m_serving;
};
