#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavix {

// A document block holds the file's bytes followed by zero padding. Lines end
// with CR; the byte after each CR is taken as its LF and belongs to no line.
// Every call scans from the start of the block; there is no line index.

// Offset of the last text byte within the first `size` bytes: trailing zeros
// and one end-of-file mark (1Ah) before them are not text. -1 for no text.
std::int32_t TextEnd(std::span<const std::uint8_t> block, std::size_t size);

// Lines in the first `size` bytes (the file size, so an end-of-file mark
// after the last CR LF opens one more, empty, line).
int CountLines(std::span<const std::uint8_t> block, std::size_t size);

// Length of line n (1-based) of the text ending at `lastOffset` (TextEnd's
// result); 0 for n < 1 and for lines beyond the text.
std::int32_t LineLength(std::span<const std::uint8_t> block, std::int32_t lastOffset, int n);

// Overwrites line.size() bytes of `line` with the bytes from the start of
// line n on; the caller sizes `line` with LineLength first. Bytes the block
// does not have are left as they were, and n < 1 copies nothing.
void CopyLine(std::string& line, std::span<const std::uint8_t> block, int n);

}  // namespace tavix
