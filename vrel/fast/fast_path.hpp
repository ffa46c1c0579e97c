// The fast path: groups read straight from a buffer, and the count of values that lets a
// stretch of the input be taken up without reading what comes before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/lines.hpp"
#include "fast/kernel.hpp"
#include "fast/kernels/entry.hpp"

namespace vrel {

// Each function runs on the kernel given, which must run here (see kernel.hpp); all kernels
// give the same results.

// Writes up to `limit` groups from the `size` bytes at `text` and says how many. Takes every
// group whose values are integers as "%d" reads them, an optional sign and digits, in the
// 32-bit range, parted by white space or not ("5-3" is 5 and -3); stops early at a group
// with a fault, or at one that does not end within the bytes. The first byte of `text` starts
// a value. `text` lies in a PaddedBuffer (base/padded.hpp), up to its sealed end, as the kernels
// read around it.
FastRun arrange_groups(const char* text, std::size_t size, std::int64_t limit, LineWriter& out,
                       Kernel kernel);

// The values that start among the `size` bytes at `text`, where a token (a run of bytes
// between white space) starts, or at a sign within one; `in_token` says whether the byte
// before `text` belongs to a token. Each of the 64 bytes from every 64-byte step must be
// readable. Exact up to the first fault, past which no group is read.
std::uint64_t count_values(const char* text, std::size_t size, bool in_token, Kernel kernel);

// The start of the value numbered `n` (from 0) among those that start among the `size` bytes
// at `text`, or nullptr when there are not that many. Reads as count_values does.
const char* nth_value(const char* text, std::size_t size, bool in_token, std::uint64_t n,
                      Kernel kernel);

}  // namespace vrel
