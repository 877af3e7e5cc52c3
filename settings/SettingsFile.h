#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "settings/SettingsData.h"

// The settings file, Quorvel.ini: read into a settings value, and written from one. Says
// nothing to the user and decides nothing about when: both are the application's. Plain C++
// and POSIX only.
namespace settings {

// The settings file in the start-up folder startDir, by its full path, so that the current
// directory at the time of a read or write does not matter.
std::string SettingsPath(std::string_view startDir);

// Why a file gave no settings.
enum class LoadError {
    None,          // it gave them
    NoFile,        // no regular file that may be read stands at the path (see profile::ReadProfile)
    NoWindowRect,  // it holds no complete window rectangle ([SCREEN], where -1000 counts as absent)
};

struct LoadedSettings {
    // The file's settings: a key it does not hold gives the built-in default, a number out of
    // its range the nearest value in it (lines 0 to kMaxTailLines, a font size kMinFontSize to
    // kMaxFontSize, colours cut to kColorBits). The built-in defaults when it gave none (error).
    // szStartDir is empty: the file does not hold it.
    SETTINGS_DATA data;
    LoadError error;
};

// Reads the file at path, opening it once.
LoadedSettings LoadFile(const std::string& path);

// Replaces the five sections of the file at path with data in one write of the file, creating
// it when missing, every other line kept (profile::WriteProfileSections). Empty when written;
// otherwise the system's reason, and the file is as it was.
std::error_code SaveFile(const std::string& path, const SETTINGS_DATA& data);

}  // namespace settings
