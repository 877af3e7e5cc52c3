#include "ui/widgets/Shaping.h"

#include <QChar>

namespace {

// Whether a character shows the same with and without shaping, but for kerning and
// ligatures. A surrogate (emoji and other characters beyond the first plane) and a combining
// mark (script Inherited) are not: they need shaping to be placed.
bool ShowsUnshaped(char16_t unit) {
    if (unit < 0x0300) {  // Latin letters, digits and punctuation: the common case, first
        return true;
    }
    if (QChar::isSurrogate(unit)) {
        return false;
    }
    switch (QChar::script(unit)) {
        case QChar::Script_Common:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            return true;
        default:
            return false;
    }
}

}  // namespace

QFont::StyleStrategy ShapingStrategy(QStringView text) {
    for (const QChar character : text) {
        if (!ShowsUnshaped(character.unicode())) {
            return QFont::PreferDefault;
        }
    }
    return QFont::PreferNoShaping;
}
