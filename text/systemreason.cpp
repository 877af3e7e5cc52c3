#include "text/systemreason.h"

#include <cstring>

#include "text/codepage.h"

namespace text {

QString SystemReason(int error) {
    // The words come in the locale's code set, which need not be UTF-8.
    char buffer[256];
    return CodePage::User().ToUnicode(::strerror_r(error, buffer, sizeof buffer));
}

}  // namespace text
