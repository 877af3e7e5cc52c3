/*
 * Answers each call with a fixed result and opens no file; Open returns null.
 */
#include "platform/textstream.h"

namespace platform {

struct TextStream::State {};

TextStream::TextStream(int) : m_state(std::make_unique<State>()) {}

// Defined after State, because unique_ptr can delete only a complete type.
TextStream::~TextStream() = default;

std::unique_ptr<TextStream> TextStream::Open(const std::string&) { return nullptr; }

std::size_t TextStream::ReadLine(char*, int) { return 0; }

TailPosition TextStream::SkipToTail(std::uint32_t, int) { return {0, 0}; }

void TextStream::Rewind() {}

FileChange TextStream::Check(const std::string&) const { return FileChange::Unchanged; }

}  // namespace platform
