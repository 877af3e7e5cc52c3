/*
 * Copies the display settings and the filled keyword slots into a small value that needs nothing
 * more from the settings.
 */
#include "tail/FilterStyle.h"

#include <cstring>

FilterStyle FilterStyleOf(const SETTINGS_DATA& setting) {
    FilterStyle style{setting.crBack,
                      setting.crText,
                      setting.crLineNo,
                      setting.crKeyword,
                      setting.nFontSize,
                      setting.bFilter,
                      {}};
    for (const char* slot : setting.szKeyword) {
        // A slot without a NUL is read no further than kKeywordSize bytes.
        if (const std::size_t length = ::strnlen(slot, kKeywordSize); length > 0) {
            style.keywords.emplace_back(slot, length);
        }
    }
    return style;
}
