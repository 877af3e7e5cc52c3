#pragma once

#include <QString>

namespace text {

// The C library's own words for the error number error (strerror), in the language of the
// user's messages as the locale the program runs under sets it, as text.
QString SystemReason(int error);

}  // namespace text
