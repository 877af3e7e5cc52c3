#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Reading and writing the INI form of the settings file: "[name]" lines open sections, the
// lines after one up to the next section line are its entries, "key = value" each. Names match
// without regard to ASCII case, blanks (space, tab) around keys and values are dropped, lines
// whose first non-blank byte is ';' are comments, a line without '=' is no entry, and the first
// matching section and the first matching key in it win. Lines end in LF or CR LF. Content is
// bytes in whatever code page the file uses; nothing is converted. Plain C++ and POSIX only.
namespace profile {

// The entries of a file in the INI form, parsed once: every lookup answers from them, so that
// the file is read no more than once however many values are taken from it.
class Profile {
  public:
    // The entries of data, the bytes of a file; no bytes give no entries.
    explicit Profile(std::string_view data = {});

    // The entry's value as a signed decimal integer: an optional sign and the digits that
    // follow it, after blanks and one pair of matching quotes are dropped; a number beyond the
    // signed 32-bit range reads as the nearest end of it. A value that does not start with a
    // number reads as 0. fallback when the section or the key is absent.
    std::int32_t ReadInt(std::string_view section, std::string_view key,
                         std::int32_t fallback) const;

    // Copies the entry's value, blanks around it and one pair of matching quotes (' or ")
    // dropped, into buffer: at most size - 1 bytes, then a NUL. An empty value gives "".
    // fallback, cut the same way, when the section or the key is absent. Returns the number of
    // bytes copied before the NUL; size 0 leaves buffer untouched.
    std::size_t ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback, char* buffer, std::size_t size) const;

  private:
    // The value of the first entry of key in the first section of that name; null when absent.
    const std::string* Find(std::string_view section, std::string_view key) const;

    // Section and key names in ASCII lower case, so that they match without regard to case.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> m_sections;
};

// The entries of the file at path, read through one descriptor. nullopt, with errno saying why,
// when it is missing, cannot be read, is not a regular file or lies behind a symbolic link that
// may not be followed (filelocation.h).
std::optional<Profile> ReadProfile(const std::string& path);

// One section as the writer takes it: its name (without ']') and its entries, one line each.
struct ProfileSection {
    std::string name;
    std::vector<std::string> entries;
};

// Replaces every line of each listed section by its entries, one line each in the given order,
// each ending in CR LF. A section keeps its place and its section line; a section not in the
// file is added at its end, and a missing file is created. Every other line keeps its bytes.
// The file is replaced once, as a whole (a new file in the same folder with the old one's
// owner, group and permission bits, synced and renamed over it), so a failed or killed write
// leaves the old file whole; such a new file that a killed writer left behind is removed by
// the next write. When the folder takes no new file, or the new file cannot take the old one's
// owner or group, but the file itself may be written, the file is rewritten in place instead:
// its new length is reserved first, so that a full disk leaves it whole, though a writer killed
// part way can leave a mix of old and new bytes. A symbolic link is written through to the file
// it names and stays a link, but only as Locate (filelocation.h) follows it and when that file
// belongs to the user the program runs as or to root. Refuses (false, nothing changed) a name
// or entry holding CR, LF or NUL, a link that may not be followed, and a file that exists but
// cannot be opened for reading and writing or is not a regular file. False when the write
// failed. A new file replacing the old one is in place for good (its folder synced) before
// true is returned. After false, errno says why (EINVAL for a refused name or entry).
bool WriteProfileSections(const std::string& path, const std::vector<ProfileSection>& sections);

}  // namespace profile
