#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "logfile/filepath.h"

// The program's threads that open and read logs: one per lane at a time, which takes that
// lane's jobs in turn and is joined once it is done, or left to the end of the process when it
// is still waiting for its file then. A file that is open has the lane of its device and inode;
// a file still to be opened, whose inode nobody knows yet, that of its name. So a file whose
// read never returns (a hung network mount) holds one thread however often it is opened again,
// and a name whose open or first look never returns likewise; later jobs of that lane wait
// behind the stuck one and are dropped unrun once nobody wants them, while other files and
// names go on beside it.
namespace filework {

struct Job {
    const char* threadName;        // what the thread is called while it runs the job
    std::function<void()> run;     // the work; what it holds is let go on the lane's thread
    std::function<bool()> wanted;  // false once the job's owner gave it up
};

// A lane: the file's (device, inode), or a name as it is opened (the folder a relative name is
// taken from, and the name). The name is taken as it is written, without a look at the file
// system, which may be what hangs: two spellings of one file are two lanes.
using Lane = std::variant<std::pair<dev_t, ino_t>, std::pair<int, std::string>>;

inline Lane FileLane(dev_t device, ino_t inode) { return std::pair{device, inode}; }
inline Lane NameLane(const logfile::FilePath& path) { return std::pair{path.folder, path.name}; }

// Runs job on the thread of lane, starting one when there is none. 0, or the error number why
// no thread could be started (EAGAIN when the system or the user's limit has no more); job is
// then not run, and what it holds is let go on the caller's thread.
int Submit(const Lane& lane, Job job);

}  // namespace filework
