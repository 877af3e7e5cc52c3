#include "text/codepage.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <QtEndian>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>

namespace text {

namespace {

const char* const kUtf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";
const char* const kFallbackName = "ISO-8859-1";
const char* const kUtf8Name = "UTF-8";
constexpr char16_t kReplacement = 0xFFFD;

// One open iconv descriptor, closed with its owner.
class Converter {
  public:
    Converter(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (IsOpen()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

  private:
    iconv_t m_cd;
};

// Opening a descriptor costs far more than a line's conversion, so each pair is opened once
// per thread and kept.
const Converter& CachedConverter(const std::string& to, const std::string& from) {
    thread_local std::map<std::pair<std::string, std::string>, Converter> cache;
    return cache.try_emplace({to, from}, to, from).first->second;
}

// Forgets any shift state left by the previous conversion.
void ResetState(iconv_t cd) { iconv(cd, nullptr, nullptr, nullptr, nullptr); }

std::string Normalized(std::string_view codeset) {
    std::string key;
    for (char c : codeset) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return key;
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8Continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the well-formed UTF-8 sequence at offset, or 1 for a byte that starts none.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t offset) {
    const auto at = [&](std::size_t i) {
        return offset + i < bytes.size() ? static_cast<unsigned char>(bytes[offset + i]) : 0;
    };
    const unsigned char lead = at(0);
    std::size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 1 || at(1) < low || at(1) > high) {
        return 1;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsUtf8Continuation(at(i))) {
            return 1;
        }
    }
    return length;
}

}  // namespace

CodePage::CodePage(std::string_view codeset) : m_name(codeset), m_kind(Kind::SingleByte) {
    struct Known {
        const char* key;  // the name upper-cased, without punctuation
        Kind kind;
        const char* iconvName;
    };
    // Shift-JIS logs come from Windows, whose code page 932 extends it: CP932 reads both.
    static const Known known[] = {
        {"UTF8", Kind::Utf8, kUtf8Name},
        {"SJIS", Kind::ShiftJis, "CP932"},
        {"SHIFTJIS", Kind::ShiftJis, "CP932"},
        {"CSSHIFTJIS", Kind::ShiftJis, "CP932"},
        {"MSKANJI", Kind::ShiftJis, "CP932"},
        {"CP932", Kind::ShiftJis, "CP932"},
        {"WINDOWS31J", Kind::ShiftJis, "CP932"},
        {"SJISWIN", Kind::ShiftJis, "CP932"},
        {"SJISOPEN", Kind::ShiftJis, "CP932"},
        {"SHIFTJISX0213", Kind::ShiftJis, "SHIFT_JISX0213"},
        {"EUCJP", Kind::EucJp, "EUC-JP"},
        {"UJIS", Kind::EucJp, "EUC-JP"},
        {"EUCJPMS", Kind::EucJp, "EUC-JP-MS"},
        {"EUCJISX0213", Kind::EucJp, "EUC-JISX0213"},
        {"GBK", Kind::DoubleByte, "GBK"},
        {"CP936", Kind::DoubleByte, "CP936"},
        {"GB2312", Kind::DoubleByte, "EUC-CN"},
        {"EUCCN", Kind::DoubleByte, "EUC-CN"},
        {"BIG5", Kind::DoubleByte, "BIG5"},
        {"BIG5HKSCS", Kind::DoubleByte, "BIG5-HKSCS"},
        {"CP950", Kind::DoubleByte, "CP950"},
        {"EUCKR", Kind::DoubleByte, "EUC-KR"},
        {"CP949", Kind::DoubleByte, "CP949"},
        {"UHC", Kind::DoubleByte, "UHC"},
    };
    const std::string key = Normalized(codeset);
    for (const Known& entry : known) {
        if (key == entry.key) {
            m_kind = entry.kind;
            m_name = entry.iconvName;
            break;
        }
    }
    // A code set iconv does not know is shown byte by byte rather than not at all.
    if (!CachedConverter(kUtf16, m_name).IsOpen()) {
        m_name = kFallbackName;
        m_kind = Kind::SingleByte;
    }
}

const CodePage& CodePage::User() {
    static const CodePage user([] {
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value == nullptr || *value == '\0') {
                continue;
            }
            // The C library takes the first of these that is set; its code set is honoured
            // even when that locale is not installed here.
            const std::string_view locale(value);
            const std::size_t dot = locale.find('.');
            if (dot != std::string_view::npos) {
                std::string_view codeset = locale.substr(dot + 1);
                codeset = codeset.substr(0, codeset.find('@'));
                if (!codeset.empty()) {
                    return std::string(codeset);
                }
            }
            break;
        }
        // The C and POSIX locales, named or fallen back to because the named one is missing,
        // hold no code set of their own; like Qt, the program then reads text as UTF-8.
        locale_t current = newlocale(LC_CTYPE_MASK, "", locale_t{});
        if (current == locale_t{}) {
            return std::string(kUtf8Name);
        }
        const std::string_view name = nl_langinfo_l(NL_LOCALE_NAME(LC_CTYPE), current);
        std::string codeset =
            name == "C" || name == "POSIX" ? kUtf8Name : nl_langinfo_l(CODESET, current);
        freelocale(current);
        return codeset;
    }());
    return user;
}

std::size_t CodePage::CharLength(std::string_view bytes, std::size_t offset) const {
    const auto lead = static_cast<unsigned char>(bytes[offset]);
    std::size_t length = 1;
    switch (m_kind) {
        case Kind::SingleByte:
            break;
        case Kind::Utf8:
            length = Utf8SequenceLength(bytes, offset);
            break;
        case Kind::ShiftJis:
            length = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
            break;
        case Kind::EucJp:
            length = lead == 0x8F ? 3 : (lead == 0x8E || lead >= 0xA1) && lead != 0xFF ? 2 : 1;
            break;
        case Kind::DoubleByte:
            length = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
            break;
    }
    // A character cut off by the end of the bytes ends there.
    return std::min(length, bytes.size() - offset);
}

std::size_t CodePage::Find(std::string_view haystack, std::string_view needle) const {
    const bool anyOffsetStartsACharacter = m_kind == Kind::SingleByte;
    // In UTF-8 a byte that is no continuation byte always begins a character.
    const bool everyMatchStartsACharacter =
        m_kind == Kind::Utf8 && !needle.empty() &&
        !IsUtf8Continuation(static_cast<unsigned char>(needle.front()));
    if (anyOffsetStartsACharacter || everyMatchStartsACharacter) {
        return haystack.find(needle);
    }
    std::size_t boundary = 0;  // where a character starts; characters are walked up to here
    std::size_t from = 0;
    while (true) {
        const std::size_t at = haystack.find(needle, from);
        if (at == std::string_view::npos) {
            return at;
        }
        while (boundary < at) {
            boundary += CharLength(haystack, boundary);
        }
        if (boundary == at) {
            return at;
        }
        from = boundary;  // the candidate began inside a character
    }
}

std::size_t CodePage::PrefixLength(std::string_view bytes, std::size_t maxCount) const {
    if (maxCount >= bytes.size()) {
        return bytes.size();
    }
    if (m_kind == Kind::SingleByte) {
        return maxCount;
    }
    std::size_t boundary = 0;
    while (true) {
        const std::size_t next = boundary + CharLength(bytes, boundary);
        if (next > maxCount) {
            return boundary;
        }
        boundary = next;
    }
}

QString CodePage::ToUnicode(std::string_view bytes) const {
    QString text;
    AppendUnicode(bytes, text, true);
    return text;
}

std::size_t CodePage::AppendUnicode(std::string_view bytes, QString& out, bool final) const {
    const auto size = static_cast<qsizetype>(bytes.size());
    if (IsAscii(bytes)) {
        out.append(QLatin1StringView(bytes.data(), size));
        return 0;
    }
    // Bytes shaped like a character that has no code point count as one unreadable character;
    // anything else as one unreadable byte, so that a line feed behind a stray lead byte
    // still ends its line.
    const auto unreadableLength = [&](std::size_t offset) {
        const std::size_t length = CharLength(bytes, offset);
        for (std::size_t i = 1; i < length; ++i) {
            const auto c = static_cast<unsigned char>(bytes[offset + i]);
            const bool trail = m_kind == Kind::EucJp ? c >= 0xA1 && c <= 0xFE
                                                     : c >= 0x40 && c <= 0xFE && c != 0x7F;
            if (!trail) {
                return std::size_t{1};
            }
        }
        return length;
    };
    const iconv_t cd = CachedConverter(kUtf16, m_name).Get();
    // None of these code sets gives more UTF-16 units than it has bytes; growing is a safety net.
    const qsizetype start = out.size();
    out.resize(start + size + 1);
    const auto grow = [&] { out.resize(start + 2 * (out.size() - start)); };
    std::size_t written = static_cast<std::size_t>(start);  // UTF-16 units
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t leftCount = 0;
    while (inLeft > 0) {
        char* to = reinterpret_cast<char*>(out.data() + written);
        std::size_t outLeft = (static_cast<std::size_t>(out.size()) - written) * sizeof(char16_t);
        const std::size_t result = iconv(cd, &in, &inLeft, &to, &outLeft);
        const int error = errno;
        written = static_cast<std::size_t>(out.size()) - outLeft / sizeof(char16_t);
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (error == E2BIG) {
            grow();
            continue;
        }
        if (error != EILSEQ && !final) {
            leftCount = inLeft;  // the bytes end inside a character: its rest comes later
            break;
        }
        if (written == static_cast<std::size_t>(out.size())) {
            grow();
        }
        out[static_cast<qsizetype>(written++)] = QChar(kReplacement);
        ResetState(cd);
        if (error != EILSEQ) {
            break;  // the bytes end inside a character
        }
        const std::size_t skip = unreadableLength(bytes.size() - inLeft);
        in += skip;
        inLeft -= skip;
    }
    ResetState(cd);
    out.truncate(static_cast<qsizetype>(written));
    return leftCount;
}

QByteArray CodePage::FromUnicode(const QString& text) const {
    const iconv_t cd = CachedConverter(m_name, kUtf16).Get();
    // Four bytes a UTF-16 unit hold every code set here; growing is a safety net.
    QByteArray bytes(4 * text.size() + 4, Qt::Uninitialized);
    std::size_t written = 0;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.constData()));
    std::size_t inLeft = static_cast<std::size_t>(text.size()) * sizeof(char16_t);
    while (inLeft > 0) {
        char* out = bytes.data() + written;
        std::size_t outLeft = static_cast<std::size_t>(bytes.size()) - written;
        const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        written = static_cast<std::size_t>(bytes.size()) - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (error == E2BIG || written == static_cast<std::size_t>(bytes.size())) {
            bytes.resize(2 * bytes.size());
            if (error == E2BIG) {
                continue;
            }
        }
        bytes[static_cast<qsizetype>(written++)] = '?';
        if (error != EILSEQ) {
            break;  // a lone high surrogate at the end
        }
        // A character this code set lacks: one mark for the whole character, pair or not.
        const auto unit = static_cast<qsizetype>(text.size() - inLeft / sizeof(char16_t));
        const std::size_t units = text.at(unit).isHighSurrogate() && unit + 1 < text.size() &&
                                          text.at(unit + 1).isLowSurrogate()
                                      ? 2
                                      : 1;
        in += units * sizeof(char16_t);
        inLeft -= units * sizeof(char16_t);
    }
    ResetState(cd);
    bytes.truncate(static_cast<qsizetype>(written));
    return bytes;
}

}  // namespace text
