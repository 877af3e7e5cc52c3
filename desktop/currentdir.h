#pragma once

#include <optional>
#include <string>

namespace desktop {

// The process's current directory as an absolute path, however long it is; nullopt when it
// cannot be read, for instance after the directory was removed.
std::optional<std::string> ReadCurrentDirectory();

// Makes path the current directory. False when it cannot be entered (missing, not a folder,
// no permission); the current directory is then unchanged.
bool ChangeCurrentDirectory(const std::string& path);

}  // namespace desktop
