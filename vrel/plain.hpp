// The fast path: groups read straight from a buffer, and the count of tokens that lets a
// stretch of the input be taken up without reading what comes before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fast_path.hpp"
#include "kernel.hpp"
#include "lines.hpp"

namespace vrel {

// Each function runs on the kernel given, which must run here (see kernel.hpp); all kernels
// give the same results.

// Writes up to `limit` groups from the `size` bytes at `text` and says how many. Takes every
// group whose tokens are integers as "%d" reads them, an optional sign and digits, in the
// 32-bit range, each alone between white space; stops early at any other group, or at one
// that does not end within the bytes. The 128 bytes before `text` and after its end must be
// readable, those after holding no white space.
FastRun arrange_groups(const char* text, std::size_t size, std::int64_t limit, LineWriter& out,
                       Kernel kernel);

// The tokens that start among the `size` bytes at `text`; `in_token` says whether the byte
// before `text` belongs to a token. Each of the 64 bytes from every 64-byte step must be
// readable.
std::uint64_t count_tokens(const char* text, std::size_t size, bool in_token, Kernel kernel);

// The start of the token numbered `n` (from 0) among those that start among the `size` bytes
// at `text`, or nullptr when there are not that many. Reads as count_tokens does.
const char* nth_token(const char* text, std::size_t size, bool in_token, std::uint64_t n,
                      Kernel kernel);

}  // namespace vrel
