#pragma once

#include <QTest>
#include <cstdint>

#include "logfile/quantities.h"
#include "logfile/tailscan.h"
#include "logfile/textstream.h"

// Places stream at the start of its file's last tailLines lines of at most count - 1 bytes the way
// the follower does: a scan of the file, then PlaceAtTail with what it found.
inline logfile::TailPosition PlaceAtScannedTail(logfile::TextStream& stream,
                                                std::uint32_t tailLines, int count) {
    return stream.PlaceAtTail(
        logfile::ScanTail(stream.Descriptor(), logfile::LineCount{tailLines},
                          logfile::ByteCount{static_cast<std::uint64_t>(count - 1)}));
}

namespace logfile {

// A quantity as QCOMPARE shows it when it differs: its number.
template <class Kind>
char* toString(const Quantity<Kind>& quantity) {
    return QTest::toString(quantity.Value());
}

}  // namespace logfile
