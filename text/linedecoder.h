#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <string_view>

#include "text/codepage.h"

namespace text {

// Turns the bytes of one line, however they were split, into text: a character whose bytes
// come in two parts is shown once, whole, when its last byte is there. Only bytes that are
// invalid in the code page become U+FFFD. A control character other than tab and line feed
// (NUL, ESC, a lone CR, DEL, ...) becomes its picture, U+2400 plus its code (U+2421 for DEL),
// so that the text holds something visible for every byte of the line.
class LineDecoder {
  public:
    explicit LineDecoder(const CodePage& codePage) : m_codePage(&codePage) {}

    // Appends bytes, the next bytes of the line, to out as text; the start of a character
    // whose rest has not come yet is kept for the next call. Returns how many UTF-16 units
    // were appended.
    qsizetype Decode(std::string_view bytes, QString& out);
    // The line ends here: a kept start of a character is appended as U+FFFD, and the next
    // bytes begin a line. Returns how many UTF-16 units were appended.
    qsizetype Finish(QString& out);
    // Forgets a kept start of a character.
    void Reset() { m_keptCount = 0; }

  private:
    const CodePage* m_codePage;
    // No code set here has a character of more than four bytes.
    std::array<char, 8> m_kept{};
    std::size_t m_keptCount = 0;
};

}  // namespace text
