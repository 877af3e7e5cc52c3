#pragma once

#include <sys/stat.h>

#include "logfile/filepath.h"

namespace logfile {

// Opens path for reading without blocking, so that a FIFO or a device in its place cannot hold
// the caller up. The descriptor when path names a regular file, with its status in info;
// otherwise -1 (nothing left open) with errno saying why: the system's reason when the file
// cannot be opened or looked at, EISDIR for a folder, and ESPIPE ("Illegal seek") for any other
// kind of file (a FIFO, a device), since a log is read by its offsets, which these have not.
int OpenRegularFileForReading(const FilePath& path, struct stat& info);

}  // namespace logfile
