#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The user's code page: how log bytes and keywords are split into characters and shown.
class CodePage {
  public:
    // The code set named in LC_ALL, LC_CTYPE or LANG (the first that is set, as the C library
    // chooses), whether or not that locale is installed; else the C library's for that locale.
    // UTF-8 for the C and POSIX locales, and when none is set or the one named is missing.
    static const CodePage& User();
    // A code page by its code set name ("UTF-8", "SJIS", "CP932", "EUC-JP", "ISO-8859-1", ...).
    explicit CodePage(std::string_view codeset);

    // Leftmost offset at which needle occurs in haystack starting on a character boundary;
    // std::string_view::npos when it does not occur. Bytes compare exactly.
    std::size_t Find(std::string_view haystack, std::string_view needle) const;

    // Length of the longest start of bytes, at most maxCount bytes, that does not end inside
    // a character (bytes taken to begin with a character).
    std::size_t PrefixLength(std::string_view bytes, std::size_t maxCount) const;

    // The bytes as text; a sequence that is invalid or cut off shows as U+FFFD.
    QString ToUnicode(std::string_view bytes) const;
    // Appends bytes to out as text, as ToUnicode converts them, except that a character cut
    // off by the end of bytes is left unconverted when final is false. Returns how many bytes
    // at the end were left so (0 when final).
    std::size_t AppendUnicode(std::string_view bytes, QString& out, bool final) const;
    // The text as bytes of this code page (characters it cannot hold become '?').
    QByteArray FromUnicode(const QString& text) const;

    const std::string& Name() const { return m_name; }

  private:
    enum class Kind { SingleByte, Utf8, ShiftJis, EucJp, DoubleByte };
    std::size_t CharLength(std::string_view bytes, std::size_t offset) const;

    std::string m_name;  // the name iconv knows it by
    Kind m_kind;
};

}  // namespace text
