#pragma once
#include <cstdint>

namespace tavix::line_scan {

// The ASCII conversion's common case in 32-byte blocks, without a branch per stop: text and
// CR LF line ends are copied (a line end writes CR LF) and whole "@X" codes are dropped. It
// stops at the first block holding anything else (a zero, a mark, an "@X" without two
// digits, a CR before anything but an LF) and when fewer than 35 bytes are left; never
// inside a code, but maybe between a CR and its LF, which is then taken as text. Nothing
// past `end` is read; `out` moves on, and up to 32 bytes past where it ends may be written.
using AsciiBlocks = const char* (*)(const char* p, const char* end, char*& out);

// Null where this processor cannot run it.
AsciiBlocks AsciiBlocksKernel();

}  // namespace tavix::line_scan
