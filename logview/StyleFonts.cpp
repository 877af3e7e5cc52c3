#include "logview/StyleFonts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <string_view>

namespace {

// Whether code takes about an em, as CJK characters do, rather than a Latin letter's width; a
// character beyond the first plane (emoji, rare CJK) counts by its high surrogate.
bool IsWide(char16_t code) {
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6) || QChar::isHighSurrogate(code);
}

}  // namespace

StyleFonts::StyleFonts(const LogModel& model, const QFont& font, QPaintDevice* device)
    : m_model(model), m_font(font), m_device(device) {}

const StyleFonts::StyleFont& StyleFonts::Of(int style) const {
    const auto index = static_cast<std::size_t>(style + 1);
    if (m_fonts.size() <= index) {
        m_fonts.resize(index + 1);
    }
    StyleFont& styleFont = m_fonts[index];
    if (styleFont.narrow < 0) {
        styleFont.font = m_font;
        if (style >= 0 && m_model.Style(style).pointSize > 0) {
            styleFont.font.setPointSizeF(m_model.Style(style).pointSize);
        }
        const QFontMetrics whole(styleFont.font, m_device);
        styleFont.ascent = whole.ascent();
        styleFont.lineSpacing = whole.lineSpacing();
        const QFontMetricsF metrics(styleFont.font, m_device);
        constexpr std::u16string_view kFrequent = u"etaoinsr 0123:=";
        qreal narrow = 0;
        for (const char16_t character : kFrequent) {
            narrow += metrics.horizontalAdvance(QChar(character));
        }
        styleFont.narrow = narrow / static_cast<qreal>(kFrequent.size());
        styleFont.wide = metrics.horizontalAdvance(QChar(u'\u65E5'));
    }
    return styleFont;
}

qreal StyleFonts::Estimate(QStringView text, int style) const {
    const StyleFont& advances = Of(style);
    // Most log text has no character as far as the first wide one: counted alone, quickly.
    qsizetype beyond = 0;
    for (const QChar character : text) {
        beyond += character.unicode() >= 0x1100 ? 1 : 0;
    }
    if (beyond == 0) {
        return advances.narrow * static_cast<qreal>(text.size());
    }
    qreal width = 0;
    for (const QChar character : text) {
        if (IsWide(character.unicode())) {
            width += advances.wide;
        } else if (!character.isLowSurrogate()) {
            width += advances.narrow;
        }
    }
    return width;
}
