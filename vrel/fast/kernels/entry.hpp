// What the fast path's parts share: what a run gives back, the entry points that each kernel
// fills in (kernel_pass.hpp), and each kernel's entry, which the choice (kernel.cpp) reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/lines.hpp"

namespace vrel {

// What a run of the fast path did: how many groups it wrote, and the offset just past the last
// value of the last one.
struct FastRun {
  std::int64_t groups;
  std::size_t end;
};

namespace fast {

// The entry points of one kernel, each its pass compiled for the kernel's instructions; what
// each does is said in fast/fast_path.hpp.
struct Pass {
  FastRun (*arrange_groups)(const char* text, std::size_t size, std::int64_t limit,
                            LineWriter& out);
  std::uint64_t (*count_values)(const char* text, std::size_t size, bool in_token);
  const char* (*nth_value)(const char* text, std::size_t size, bool in_token, std::uint64_t n);
};

// What a kernel's file gives the choice: NAME_kernel for the kernel named NAME in kernel.hpp's
// list, defined by VREL_DEFINE_KERNEL (kernel_pass.hpp), or by VREL_KERNEL_NOT_BUILT in a
// build for processors that lack its instructions (the AVX kernels are built for x86, 64-bit
// and 32-bit, the NEON one for 64-bit ARM).
struct KernelEntry {
  const Pass* pass;  // nullptr where this build lacks the kernel
  bool (*has_instructions)();
  // Among the kernels that run here, the choice takes the one ranked highest, the fastest.
  int speed;
};

// Entries are defined extern, as a const of a namespace would otherwise be its file's alone:
// only the choice declares them. Used outside any namespace.
#define VREL_KERNEL_NOT_BUILT(name)                               \
  namespace vrel::fast {                                          \
  extern const KernelEntry name##_kernel = {nullptr, nullptr, 0}; \
  }

}  // namespace fast

}  // namespace vrel
