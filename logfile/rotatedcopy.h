#pragma once

#include <memory>
#include <string>

#include "logfile/textstream.h"

namespace logfile {

// Whether name, a file name without folder, is what log rotation calls a copy of the log
// named logName: logName followed by ".0", ".1", or by '-' or '.' and a date or number
// ("app.log.1", "app.log-20261220", "app.log.2026-12-20"). A compressed copy ("app.log.1.gz")
// is none.
bool IsRotatedCopyName(const std::string& name, const std::string& logName);

// After the log at logPath was found cut in place (copy-truncate rotation), looks beside it
// for the copy that holds what cut had not delivered yet: a regular file in the log's folder
// with a name IsRotatedCopyName accepts, modified within the last minute, that holds just
// before cut's read position the last bytes cut took from the log. When exactly one file
// does, a stream of it placed where cut's reader stands, and its file name in *copyName when
// given; null when none or several do. Reads only the folder's names and those files; writes
// and locks nothing.
std::unique_ptr<TextStream> OpenRotatedCopy(const FilePath& logPath, const TextStream& cut,
                                            std::string* copyName = nullptr);

}  // namespace logfile
