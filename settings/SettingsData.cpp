/*
 * Resets a settings record in place, both before a file is read and after a failed load.
 */
#include "settings/SettingsData.h"

#include <cstring>

namespace settings {

void SetDefault(SETTINGS_DATA& data) {
    data.nTailLines = 100;
    data.nLeft = 0;
    data.nTop = 0;
    data.nRight = 640;
    data.nBottom = 480;
    data.crBack = 0x00FFFFFF;
    data.crText = 0x00000000;
    data.crLineNo = 0x00000000;
    // Red is the low byte of 0x00BBGGRR, so this is pure red.
    data.crKeyword = 0x000000FF;
    data.bFilter = 0;
    std::memset(data.szKeyword, 0, sizeof data.szKeyword);
    data.nFontSize = 10;
}

}  // namespace settings
