#include "logfile/textmode.h"

#include <algorithm>
#include <cstring>

namespace logfile::textmode {

StreamPiece NextPiece(const char* bytes, std::size_t count, std::size_t lineByteLimit) {
    // One byte beyond the limit shows whether a CR at the limit begins a CR LF.
    const std::size_t windowCount = std::min(count, lineByteLimit + 1);
    if (const void* lineFeed = std::memchr(bytes, '\n', windowCount)) {
        const auto lineFeedIndex =
            static_cast<std::size_t>(static_cast<const char*>(lineFeed) - bytes);
        // A CR is delivered only once the byte after it is there; so the line feed that ends
        // a CR LF is never the first byte of a piece.
        const bool crLf = EndsCrLf(bytes, lineFeedIndex, false);
        const auto deliveredCount =
            static_cast<std::size_t>(EndedLineByteCount(lineFeedIndex + 1, crLf));
        if (deliveredCount <= lineByteLimit) return {deliveredCount, lineFeedIndex + 1, crLf};
        return {lineByteLimit, lineByteLimit, false};
    }
    if (count > lineByteLimit) return {lineByteLimit, lineByteLimit, false};
    const auto deliveredCount =
        static_cast<std::size_t>(UnfinishedLineByteCount(count, EndsWithCr(bytes, count)));
    return {deliveredCount, deliveredCount, false};
}

}  // namespace logfile::textmode
