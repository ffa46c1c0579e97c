// What the fast path's parts share: what a run gives back, and the entry points that each
// kernel fills in (plain_pass.hpp) and the choice among them (plain.cpp) calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lines.hpp"

namespace vrel {

// What a run of the fast path did: how many groups it wrote, and the offset just past the last
// value of the last one.
struct FastRun {
  std::int64_t groups;
  std::size_t end;
};

namespace plain {

// The entry points of one kernel, each its pass compiled for the kernel's instructions; what
// each does is said in plain.hpp.
struct Pass {
  FastRun (*arrange_groups)(const char* text, std::size_t size, std::int64_t limit,
                            LineWriter& out);
  std::uint64_t (*count_values)(const char* text, std::size_t size, bool in_token);
  const char* (*nth_value)(const char* text, std::size_t size, bool in_token, std::uint64_t n);
};

extern const Pass kPortable;  // plain_portable.cpp
extern const Pass kAvx2;      // plain_avx2.cpp, on x86-64
extern const Pass kAvx512;    // plain_avx512.cpp, on x86-64
extern const Pass kNeon;      // plain_neon.cpp, on 64-bit ARM

}  // namespace plain

}  // namespace vrel
