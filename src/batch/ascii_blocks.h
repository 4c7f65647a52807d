#pragma once
#include <cstdint>

namespace tavix::line_scan {

// The ASCII conversion's common case in 32-byte blocks, without a branch per stop: text is
// copied, whole "@X" codes are dropped, and a CR with a plain byte after it ends a line as
// CR LF (the byte after it dropped, as a line end does). It stops at the first block holding
// anything else (a zero, a mark, an "@X" without two digits, a CR before a stop byte) and
// when fewer than 35 bytes are left, always between lines' bytes, never inside a code or a
// line end. Nothing past `end` is read; `out` moves on, and up to 33 bytes past where it
// ends may be written.
using AsciiBlocks = const char* (*)(const char* p, const char* end, char*& out);

// Null where this processor cannot run it.
AsciiBlocks AsciiBlocksKernel();

}  // namespace tavix::line_scan
