#include "kernel.hpp"

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <immintrin.h>
#include <intrin.h>
#endif

namespace vrel {

namespace {

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// The library's probe also checks that the system saves the wide registers.
bool has_avx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}
bool has_avx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") && has_avx2();
}
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
// Leaf 7's feature bits, and whether the system saves the registers of AVX (bits 1 and 2 of
// XCR0) and of AVX-512 (bits 5 to 7).
bool os_saves(unsigned long long state) {
  int leaf1[4];
  __cpuid(leaf1, 1);
  const bool xsave = (leaf1[2] & (1 << 27)) != 0;  // OSXSAVE
  return xsave && (_xgetbv(0) & state) == state;
}
bool leaf7_has(unsigned ebx_bits, unsigned ecx_bits) {
  int leaf7[4];
  __cpuidex(leaf7, 7, 0);
  const auto ebx = static_cast<unsigned>(leaf7[1]);
  const auto ecx = static_cast<unsigned>(leaf7[2]);
  return (ebx & ebx_bits) == ebx_bits && (ecx & ecx_bits) == ecx_bits;
}
bool has_avx2() {
  return os_saves(0x6) && leaf7_has(1u << 3 | 1u << 5 | 1u << 8, 0);  // BMI1, AVX2, BMI2
}
bool has_avx512() {
  // F, BW and VL in ebx; VBMI2 in ecx.
  return has_avx2() && os_saves(0xE6) && leaf7_has(1u << 16 | 1u << 30 | 1u << 31, 1u << 6);
}
#else
bool has_avx2() {
  return false;
}
bool has_avx512() {
  return false;
}
#endif

// Advanced SIMD is part of every 64-bit ARM processor: no probe.
constexpr bool kHasNeon =
#if defined(__aarch64__) || defined(_M_ARM64)
    true;
#else
    false;
#endif

}  // namespace

std::string_view kernel_name(Kernel kernel) {
  switch (kernel) {
    case Kernel::avx2:
      return "avx2";
    case Kernel::avx512:
      return "avx512";
    case Kernel::neon:
      return "neon";
    case Kernel::portable:
      break;
  }
  return "portable";
}

bool runs_here(Kernel kernel) {
  static const bool avx2 = has_avx2();
  static const bool avx512 = has_avx512();
  switch (kernel) {
    case Kernel::avx2:
      return avx2;
    case Kernel::avx512:
      return avx512;
    case Kernel::neon:
      return kHasNeon;
    case Kernel::portable:
      break;
  }
  return true;
}

std::vector<Kernel> kernels_here() {
  std::vector<Kernel> kernels;
  for (const Kernel kernel : kKernels)
    if (runs_here(kernel)) kernels.push_back(kernel);
  return kernels;
}

// The kernels from the fastest down. On 32-bit x86 the AVX-512 kernel comes after the AVX2 one:
// there no general register holds a 64-bit mask, so each of its masks leaves a mask register
// through memory (70 such moves in its pass, against 8 in the 64-bit build) and each operation
// on one takes two instructions. Measured natively on a Xeon, over 100 MB of plain groups, the
// 32-bit AVX-512 kernel spent 200 ms of CPU where the 32-bit AVX2 kernel spent 117.
constexpr std::array kFastestFirst =
    sizeof(void*) == 4 ? std::array{Kernel::avx2, Kernel::avx512, Kernel::neon, Kernel::portable}
                       : std::array{Kernel::avx512, Kernel::avx2, Kernel::neon, Kernel::portable};

Kernel best_kernel() {
  static const Kernel best = [] {
    for (const Kernel kernel : kFastestFirst)
      if (runs_here(kernel)) return kernel;
    return Kernel::portable;
  }();
  return best;
}

}  // namespace vrel
