#pragma once

#include <sys/stat.h>

#include <string>

namespace logfile {

// Opens path for reading without blocking, so that a FIFO or a device in its place cannot hold
// the caller up. The descriptor when path names a regular file, with its status in info;
// -1 (nothing left open) otherwise.
int OpenRegularFileForReading(const std::string& path, struct stat& info);

// Opens path for writing without blocking, creating an empty file when there is none and
// leaving an existing file's bytes as they are. The descriptor when path then names a regular
// file, with created telling whether this call made it; -1 (nothing left open) otherwise.
int OpenRegularFileForWriting(const std::string& path, bool& created);

// Removes the file at path if it is a regular file holding no bytes.
void RemoveEmptyFile(const std::string& path);

}  // namespace logfile
