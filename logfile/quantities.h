#pragma once

#include <compare>
#include <cstdint>

// Distinct types for what the engine measures in a file, so that one cannot be passed or
// stored where another is meant: a byte offset in the file, a number of bytes, a number of
// lines and the number of a line. Each holds a 64-bit count and gives it out only when asked
// (Value()); only the arithmetic that makes sense between them is defined.
namespace logfile {

template <class Kind>
class Quantity {
  public:
    constexpr Quantity() = default;
    constexpr explicit Quantity(std::uint64_t value) : m_value(value) {}
    constexpr std::uint64_t Value() const { return m_value; }
    friend constexpr auto operator<=>(Quantity, Quantity) = default;

  private:
    std::uint64_t m_value = 0;
};

using ByteCount = Quantity<struct ByteCountKind>;
using FileOffset = Quantity<struct FileOffsetKind>;
using LineCount = Quantity<struct LineCountKind>;
using LineNumber = Quantity<struct LineNumberKind>;  // the first line is 1

constexpr ByteCount operator+(ByteCount a, ByteCount b) { return ByteCount{a.Value() + b.Value()}; }
constexpr ByteCount operator-(ByteCount a, ByteCount b) { return ByteCount{a.Value() - b.Value()}; }
constexpr LineCount operator+(LineCount a, LineCount b) { return LineCount{a.Value() + b.Value()}; }
constexpr LineCount operator-(LineCount a, LineCount b) { return LineCount{a.Value() - b.Value()}; }
constexpr FileOffset operator+(FileOffset at, ByteCount count) {
    return FileOffset{at.Value() + count.Value()};
}
constexpr FileOffset operator-(FileOffset at, ByteCount count) {
    return FileOffset{at.Value() - count.Value()};
}
constexpr ByteCount operator-(FileOffset end, FileOffset begin) {
    return ByteCount{end.Value() - begin.Value()};
}

// The line that follows count lines.
constexpr LineNumber LineAfter(LineCount count) { return LineNumber{count.Value() + 1}; }

}  // namespace logfile
