#pragma once

#include <atomic>
#include <string>
#include <thread>

// A file system of our own (FUSE) holding one regular file whose reads are never answered, as
// those of a hung network mount are not, until the reader's process is killed or the file
// system ends: then they fail. Mounting needs the right to mount (root, or CAP_SYS_ADMIN);
// without it Mounted() is false.
class HungFile {
  public:
    // Mounts the file system on folder, which must be an empty folder.
    explicit HungFile(const std::string& folder);
    // Ends the file system, failing every read still waiting, and unmounts it.
    ~HungFile();
    HungFile(const HungFile&) = delete;
    HungFile& operator=(const HungFile&) = delete;

    bool Mounted() const { return m_serving.joinable(); }
    // The one file: 1 MiB long, as its status says.
    std::string Path() const { return m_folder + "/hung.log"; }
    // How many reads of the file have been asked for so far; also the size of the file
    // AskedPath(), for another process to see.
    int ReadCount() const { return m_readCount.load(); }
    std::string AskedPath() const { return m_folder + "/asked"; }

  private:
    void Serve();

    std::string m_folder;
    int m_device = -1;  // the file system's end of /dev/fuse
    int m_stop = -1;    // an eventfd that tells Serve to return
    std::atomic<int> m_readCount{0};
    std::thread m_serving;
};
