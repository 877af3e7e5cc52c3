#include "text/linedecoder.h"

#include <algorithm>
#include <string>

namespace text {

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
