#pragma once

#include <optional>
#include <string>

namespace desktop {

// The process's current directory as an absolute path, however long it is; nullopt when it
// cannot be read, for instance after the directory was removed.
std::optional<std::string> ReadCurrentDirectory();

// A descriptor of the current directory, for finding names relative to it later (openat)
// however long its path is and wherever the current directory goes meanwhile; close-on-exec.
// AT_FDCWD, which stands for whatever directory is current then, when it cannot be opened.
int OpenCurrentDirectory();

// Makes path the current directory. False when it cannot be entered (missing, not a folder,
// no permission); the current directory is then unchanged.
bool ChangeCurrentDirectory(const std::string& path);

}  // namespace desktop
