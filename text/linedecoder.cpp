#include "text/linedecoder.h"

#include <algorithm>
#include <string>

namespace text {

namespace {

// The C0 controls and DEL have no glyph of their own, and some would move the text about: each
// becomes its picture from the Control Pictures block. The text is mapped once decoded, so that
// a code set that gives one of these bytes a letter keeps it; in the multibyte code sets these
// bytes are never part of a longer character.
void ShowControls(QString& out, qsizetype from) {
    constexpr char16_t kPictures = 0x2400;
    constexpr char16_t kDelete = 0x7F;
    constexpr char16_t kDeletePicture = 0x2421;
    QChar* const units = out.data();
    for (qsizetype i = from; i < out.size(); ++i) {
        const char16_t unit = units[i].unicode();
        if (unit < 0x20 && unit != u'\t' && unit != u'\n') {
            units[i] = QChar(static_cast<char16_t>(kPictures + unit));
        } else if (unit == kDelete) {
            units[i] = QChar(kDeletePicture);
        }
    }
}

}  // namespace

qsizetype LineDecoder::Decode(std::string_view bytes, QString& out) {
    const qsizetype before = out.size();
    std::string joined;
    if (m_keptCount > 0) {
        // Rare: only where a writer or a piece split a character.
        joined.assign(m_kept.data(), m_keptCount);
        joined.append(bytes);
        bytes = joined;
        m_keptCount = 0;
    }
    std::size_t leftCount = m_codePage->AppendUnicode(bytes, out, false);
    if (leftCount > m_kept.size()) {
        // Longer than any character: no rest can make it one.
        m_codePage->AppendUnicode(bytes.substr(bytes.size() - leftCount), out, true);
        leftCount = 0;
    }
    std::copy_n(bytes.end() - static_cast<std::ptrdiff_t>(leftCount), leftCount, m_kept.begin());
    m_keptCount = leftCount;
    ShowControls(out, before);
    return out.size() - before;
}

qsizetype LineDecoder::Finish(QString& out) {
    const qsizetype before = out.size();
    if (m_keptCount > 0) {
        m_codePage->AppendUnicode({m_kept.data(), m_keptCount}, out, true);
        m_keptCount = 0;
    }
    return out.size() - before;
}

}  // namespace text
