#pragma once

#include <sys/stat.h>

#include <string>

namespace logfile {

// Opens path for reading without blocking, so that a FIFO or a device in its place cannot hold
// the caller up. The descriptor when path names a regular file, with its status in info;
// -1 (nothing left open) otherwise.
int OpenRegularFileForReading(const std::string& path, struct stat& info);

}  // namespace logfile
