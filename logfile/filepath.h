#pragma once

#include <fcntl.h>

#include <string>
#include <utility>

namespace logfile {

// A file as the program names it: name, and the folder a relative name is taken from, as the
// system's *at calls take them (openat, fstatat). So a relative name is found however long the
// folder's own path is, and in the same folder however the current one changes. folder is a
// descriptor that its owner keeps open for as long as the name is used, or AT_FDCWD.
struct FilePath {
    FilePath() = default;
    // A path as it is: a relative one is taken from the current folder. Not explicit, so that
    // a path stands wherever a FilePath is asked for.
    FilePath(std::string path) : name(std::move(path)) {}
    FilePath(int folderDescriptor, std::string path)
        : folder(folderDescriptor), name(std::move(path)) {}

    int folder = AT_FDCWD;
    std::string name;
};

}  // namespace logfile
