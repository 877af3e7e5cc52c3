/*
 * Holds log text as a queue of finished lines, each packed into one block, followed by a single
 * open line that still grows. Appending cuts the incoming text at line breaks; each break packs
 * the open line, pushes it on the queue and begins an empty one, and trimming then takes lines off
 * the front. The readers treat the last index as the open line and decode a block for the others.
 * Offsets are stored as absolute positions that never restart, so dropping lines needs no
 * renumbering.
 */
#include "logview/LogModel.h"

#include <algorithm>
#include <cstring>

namespace {

// A stored line's block, in 32-bit words: its length, its run count (with kLatin1 set when
// the text is Latin-1 bytes), per run its start and style, then the text.
constexpr std::uint32_t kLatin1 = 0x80000000u;
constexpr std::size_t kHeaderWords = 2;

// Each of these units counts as a break by itself, so a CR followed by a line feed starts two
// lines.
bool StartsLine(QChar character) {
    const char16_t unit = character.unicode();
    return unit == u'\n' || unit == u'\r' || unit == u'\u2028' || unit == u'\u2029';
}

std::size_t RunCount(const std::uint32_t* data) { return data[1] & ~kLatin1; }

// Each run takes two words, so with 3 runs the text begins at word 2 + 6 = 8.
const void* TextOf(const std::uint32_t* data) { return data + kHeaderWords + 2 * RunCount(data); }

}  // namespace

LogModel::LogModel() = default;
LogModel::~LogModel() = default;

void LogModel::Append(QStringView text, const LogRunStyle& style) {
    if (text.isEmpty()) {
        return;
    }
    const int styleIndex = StyleIndex(style);
    while (!text.isEmpty()) {
        const auto end = std::find_if(text.begin(), text.end(), StartsLine);
        const qsizetype length = end - text.begin();
        if (length > 0) {
            if (!m_openRuns.empty() && m_openRuns.back().style == styleIndex) {
                m_openRuns.back().length += length;
            } else {
                // The run's start is the open text's size before this piece is added, so the run
                // must be recorded before the append below.
                m_openRuns.push_back({m_openText.size(), length, styleIndex});
            }
            m_openText.append(text.first(length));
            m_characterCount += length;
        }
        if (end == text.end()) {
            break;
        }
        StartLine();
        // Skips the piece just taken and the one break unit after it.
        text = text.sliced(length + 1);
    }
    DropOldest();
}

void LogModel::Clear() {
    // Counts the open line too, so the line left after clearing gets a number not used before. It
    // has to run before the queue is emptied.
    m_droppedCount += LineCount();
    m_lines.clear();
    m_openOffset += m_openText.size() + 1;
    m_openText.clear();
    m_openRuns.clear();
    // Stored runs refer to styles by index, so the table can be emptied only together with all the
    // runs.
    m_styles.clear();
    // The empty open line still counts one for its line break.
    m_characterCount = 1;
}

QString LogModel::LineText(qsizetype line) const {
    if (line == LineCount() - 1) {
        return m_openText;
    }
    QString text;
    AppendLineText(line, 0, LineLength(line), &text);
    return text;
}

void LogModel::AppendLineText(qsizetype line, qsizetype from, qsizetype end, QString* text) const {
    if (line == LineCount() - 1) {
        text->append(QStringView(m_openText).sliced(from, end - from));
        return;
    }
    const std::uint32_t* data = m_lines[static_cast<std::size_t>(line)].data.get();
    // The cast to the element type comes before from is added, so columns count characters in both
    // encodings.
    if (data[1] & kLatin1) {
        text->append(QLatin1StringView(static_cast<const char*>(TextOf(data)) + from, end - from));
    } else {
        text->append(QStringView(static_cast<const QChar*>(TextOf(data)) + from, end - from));
    }
}

qsizetype LogModel::LineLength(qsizetype line) const {
    if (line == LineCount() - 1) {
        return m_openText.size();
    }
    return m_lines[static_cast<std::size_t>(line)].data[0];
}

std::vector<LogRun> LogModel::Runs(qsizetype line) const {
    if (line == LineCount() - 1) {
        return m_openRuns;
    }
    const std::uint32_t* data = m_lines[static_cast<std::size_t>(line)].data.get();
    const std::size_t count = RunCount(data);
    std::vector<LogRun> runs;
    runs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t* run = data + kHeaderWords + 2 * i;
        // No run length is stored: a run ends where the next one starts (run[2]), the last at the
        // line's length. With length 10 and starts 0 and 4, the lengths are 4 and 6.
        const qsizetype end = i + 1 < count ? run[2] : data[0];
        runs.push_back({run[0], end - run[0], static_cast<int>(run[1])});
    }
    return runs;
}

qint64 LogModel::LineOffset(qsizetype line) const {
    const qint64 first = m_lines.empty() ? m_openOffset : m_lines.front().offset;
    const qint64 offset =
        line == LineCount() - 1 ? m_openOffset : m_lines[static_cast<std::size_t>(line)].offset;
    return offset - first;
}

qsizetype LogModel::LineAtOffset(qint64 offset) const {
    if (m_lines.empty()) {
        return 0;
    }
    const qint64 absolute = m_lines.front().offset + offset;
    if (absolute >= m_openOffset) {
        return LineCount() - 1;
    }
    const auto after =
        std::upper_bound(m_lines.begin(), m_lines.end(), absolute,
                         [](qint64 value, const StoredLine& line) { return value < line.offset; });
    return static_cast<qsizetype>(after - m_lines.begin()) - 1;
}

QString LogModel::TakeDroppedText() { return std::exchange(m_droppedText, QString()); }

void LogModel::StartLine() {
    // Store reads the open text, runs and offset, so it comes before they change; the offset in
    // turn needs the text's size before the clear.
    m_lines.push_back(Store());
    m_openOffset += m_openText.size() + 1;
    m_openText.clear();
    m_openRuns.clear();
    ++m_characterCount;
}

void LogModel::DropOldest() {
    // The open line is never dropped, even when it alone exceeds the character limit.
    while (!m_lines.empty() && (LineCount() > kMaxLines || m_characterCount > kMaxCharacters)) {
        if (m_bGatherDropped) {
            m_droppedText += LineText(0) + QLatin1Char('\n');
        }
        // Reads the length from the front block, so it must precede the pop.
        m_characterCount -= LineLength(0) + 1;
        m_lines.pop_front();
        ++m_droppedCount;
    }
}

int LogModel::StyleIndex(const LogRunStyle& style) {
    // The table stays small: a run's style comes from the few colours and the size of the
    // settings.
    const auto found = std::find(m_styles.begin(), m_styles.end(), style);
    if (found != m_styles.end()) {
        return static_cast<int>(found - m_styles.begin());
    }
    // Styles are only added at the end, which keeps the indexes held by earlier runs valid.
    m_styles.push_back(style);
    return static_cast<int>(m_styles.size()) - 1;
}

LogModel::StoredLine LogModel::Store() const {
    const bool latin1 = std::all_of(m_openText.begin(), m_openText.end(),
                                    [](QChar c) { return c.unicode() < 0x100; });
    const std::size_t length = static_cast<std::size_t>(m_openText.size());
    const std::size_t textBytes = latin1 ? length : 2 * length;
    // Text bytes are rounded up to whole words: 5 Latin-1 characters with one run take 2 + 2 + 2 =
    // 6 words, as UTF-16 2 + 2 + 3 = 7.
    const std::size_t words = kHeaderWords + 2 * m_openRuns.size() + (textBytes + 3) / 4;
    StoredLine line{m_openOffset, std::make_unique_for_overwrite<std::uint32_t[]>(words)};
    std::uint32_t* data = line.data.get();
    data[0] = static_cast<std::uint32_t>(length);
    data[1] = static_cast<std::uint32_t>(m_openRuns.size()) | (latin1 ? kLatin1 : 0);
    for (std::size_t i = 0; i < m_openRuns.size(); ++i) {
        data[kHeaderWords + 2 * i] = static_cast<std::uint32_t>(m_openRuns[i].start);
        data[kHeaderWords + 2 * i + 1] = static_cast<std::uint32_t>(m_openRuns[i].style);
    }
    void* text = data + kHeaderWords + 2 * m_openRuns.size();
    if (latin1) {
        auto* bytes = static_cast<char*>(text);
        for (std::size_t i = 0; i < length; ++i) {
            bytes[i] = static_cast<char>(m_openText[static_cast<qsizetype>(i)].unicode());
        }
    } else {
        std::memcpy(text, m_openText.constData(), textBytes);
    }
    return line;
}
