#pragma once

#include <cstdint>

#include "logfile/tailscan.h"
#include "logfile/textstream.h"

// Places stream at the start of its file's last tailLines lines of at most count - 1 bytes the way
// the follower does: a scan of the file, then PlaceAtTail with what it found.
inline logfile::TailPosition PlaceAtScannedTail(logfile::TextStream& stream,
                                                std::uint32_t tailLines, int count) {
    return stream.PlaceAtTail(
        logfile::ScanTail(stream.Descriptor(), tailLines, static_cast<std::size_t>(count - 1)));
}
