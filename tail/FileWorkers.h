#pragma once

#include <sys/types.h>

#include <functional>

// The program's threads that read a log: one per file (device and inode) at a time, which
// takes that file's jobs in turn and is joined once it is done, or left to the end of the
// process when it is still reading then. So a file whose read never returns (a hung network
// mount) holds one thread however often it is opened again; later jobs of that file wait
// behind the stuck one and are dropped unrun once nobody wants them.
namespace filework {

struct Job {
    const char* threadName;        // what the thread is called while it runs the job
    std::function<void()> run;     // the work
    std::function<bool()> wanted;  // false once the job's owner gave it up
    std::function<void()> drop;    // frees what run would have freed, for a job dropped unrun
};

// Runs job on the thread of the file (device, inode), starting one when there is none. False
// when no thread could be started; job is then not run.
bool Submit(dev_t device, ino_t inode, Job job);

}  // namespace filework
