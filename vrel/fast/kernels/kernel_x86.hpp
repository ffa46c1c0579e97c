// What the x86 kernels (AVX2 and AVX-512, for 64-bit and 32-bit x86) share: the processor's
// probe, and the pieces of their lanes. Included only by their files, within their test for an
// x86 build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fast/kernels/kernel_pass.hpp"

#include <immintrin.h>
#if !defined(__GNUC__) && !defined(__clang__)
#include <intrin.h>
#endif

namespace vrel::fast {

#if defined(__GNUC__) || defined(__clang__)
// The library's probe also checks that the system saves the wide registers.
inline bool has_avx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}
inline bool has_avx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") && has_avx2();
}
#else
// Leaf 7's feature bits, and whether the system saves the registers of AVX (bits 1 and 2 of
// XCR0) and of AVX-512 (bits 5 to 7).
inline bool os_saves(unsigned long long state) {
  int leaf1[4];
  __cpuid(leaf1, 1);
  const bool xsave = (leaf1[2] & (1 << 27)) != 0;  // OSXSAVE
  return xsave && (_xgetbv(0) & state) == state;
}
inline bool leaf7_has(unsigned ebx_bits, unsigned ecx_bits) {
  int leaf7[4];
  __cpuidex(leaf7, 7, 0);
  const auto ebx = static_cast<unsigned>(leaf7[1]);
  const auto ecx = static_cast<unsigned>(leaf7[2]);
  return (ebx & ebx_bits) == ebx_bits && (ecx & ecx_bits) == ecx_bits;
}
inline bool has_avx2() {
  return os_saves(0x6) && leaf7_has(1u << 3 | 1u << 5 | 1u << 8, 0);  // BMI1, AVX2, BMI2
}
inline bool has_avx512() {
  // F, BW and VL in ebx; VBMI2 in ecx.
  return has_avx2() && os_saves(0xE6) && leaf7_has(1u << 16 | 1u << 30 | 1u << 31, 1u << 6);
}
#endif

// The 16 bytes that end with token `i` of a group. Inlined into the kernels, whose
// instructions include SSE2, which 32-bit x86 may lack.
[[gnu::always_inline, gnu::target("sse2")]] inline __m128i ending(const char* base,
                                                                  const Bound* bounds,
                                                                  std::size_t i) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + bounds[2 * i + 1] - 16));
}

// What both x86 kernels have beyond PassKernel: a group's order (arrange, in base/group.hpp),
// its eight comparisons with the pivot made four at a time. Compiled for SSE2 alone, so that
// the writer of '+' groups can inline it too; not forced inline, as the pass that calls it is
// compiled for the kernel's instructions only once it is inlined into an entry point.
struct X86Kernel {
  [[gnu::target("sse2")]] static Order arrange(const Group& values) {
    const auto* const first = reinterpret_cast<const __m128i*>(values.data() + 1);
    const __m128i pivot = _mm_set1_epi32(values[0]);
    // 0xFF for each value that is smaller, in bytes 0 to 7.
    const __m128i smaller =
        _mm_packs_epi16(_mm_packs_epi32(_mm_cmpgt_epi32(pivot, _mm_loadu_si128(first)),
                                        _mm_cmpgt_epi32(pivot, _mm_loadu_si128(first + 1))),
                        _mm_setzero_si128());
    return ordered_by(static_cast<unsigned>(_mm_movemask_epi8(smaller)));
  }
};

// A 16-bit pattern repeated in every lane of a mask.
template <class Mask>
constexpr Mask each_lane(std::uint16_t bits) {
  Mask mask = 0;
  for (std::size_t lane = 0; lane < 8 * sizeof(Mask); lane += 16)
    mask |= Mask{bits} << lane;
  return mask;
}

// What read_lanes finds in each lane.
template <class Mask>
struct LaneTokens {
  Mask negative;     // the leading '-' of a negative number
  Mask digits;       // the bytes that must be the digits (none in a long token's lane, with
                     // ReadMode::long_apart)
  Mask unread;       // any bit set: a token in that lane is not valid, or too long for it
  Mask respelled;    // any bit set: a token in that lane has a leading zero
  Mask plus;         // the leading '+' of a token
  Mask long_tokens;  // with ReadMode::long_apart, the first bit of each long token's lane
};

// Reads the lanes' tokens from masks of their bytes: the token's own bytes, and which bytes
// are '-', '+', '0' and not a digit. With ReadMode::long_apart, the lanes of tokens of 16 bytes
// or more are left out of the other masks, as read_long_token reads those tokens; otherwise
// such a token is unread.
template <ReadMode kMode, class Mask>
constexpr LaneTokens<Mask> read_lanes(Mask token, Mask minus, Mask plus, Mask zero,
                                      Mask non_digit) {
  // A bit shifted in from the lane below only clears a first byte at a lane's byte 0, that
  // of a token of 16 bytes or more.
  constexpr Mask kFirstByte = each_lane<Mask>(0x0001);
  constexpr Mask kLastByte = each_lane<Mask>(0x8000);
  constexpr bool kLong = kMode == ReadMode::long_apart;
  const Mask long_tokens = token & kFirstByte;
  const Mask short_lanes = kLong ? ~(long_tokens * 0xFFFF) : ~Mask{0};
  const Mask first = token & ~(token << 1);
  const Mask negative = first & minus;
  const Mask sign = first & (minus | plus);
  const Mask digits = token & ~sign & short_lanes;
  const Mask unread = (digits & non_digit)                   // a byte that is not a digit
                      | (~digits & kLastByte & short_lanes)  // no digit at all
                      | (kLong ? 0 : long_tokens);           // 16 bytes or more
  // A leading zero: a first digit '0' that is not the last byte, or is the last byte after a
  // '-' ("-0").
  const Mask first_digit = digits & ~(digits << 1);
  const Mask respelled = first_digit & zero & (~kLastByte | negative << 1);
  return {negative, digits, unread, respelled, sign & plus, kLong ? long_tokens : 0};
}

// What a kernel's lanes find in a group, gathered over its reads of a few tokens at a time.
template <class Mask>
struct GroupKinds {
  Mask unread = 0;
  Mask respelled = 0;
  Mask plus = 0;
  Mask long_tokens = 0;

  // Adds what read_lanes found, and the lanes whose values are out of range for their sign.
  template <ReadMode kMode>
  void add(const LaneTokens<Mask>& lanes, Mask too_large) {
    if constexpr (kMode == ReadMode::canonical_only) {
      unread |= lanes.unread | lanes.respelled | lanes.plus | too_large;
    } else {
      unread |= lanes.unread | too_large;
      respelled |= lanes.respelled;
      plus |= lanes.plus;
      long_tokens |= lanes.long_tokens;
    }
  }

  // As swar::TokenKind's bits.
  unsigned kinds() const {
    return (unread != 0 ? swar::kRejected : 0u) | (respelled != 0 ? swar::kRespelled : 0u) |
           (plus != 0 ? swar::kPlusCanonical : 0u) | (long_tokens != 0 ? swar::kLong : 0u);
  }
};

// The ladder of multiply-adds that turns the digits of each 16-byte lane (their values, 0 to 9,
// all else zeroed) into the lane's number, in both of its 64-bit halves: digits into pairs
// (x10), pairs into fours (x100), fours into eights (x10000), so that four 32-bit sums of four
// digits become [d0-d7, d8-d15] twice; then the top eight x10^8 are added in 64 bits. These are
// the multiply-adds that convert eight digits at once in Wojciech Mula's and Daniel Lemire's
// published SIMD integer parsing ("Faster integer parsing", 2018, and simdjson's
// parse_eight_digits), here over 16. Written once for both register widths: a kernel's type
// defines it as digit_ladder, with its target, its register type `V`, its intrinsics' prefix `P`
// (_mm256 or _mm512) and its broadcast of a 64-bit integer, as a template would lose the target.
#define VREL_DIGIT_LADDER(TARGET, V, P, SET1_EPI64)                                         \
  [[TARGET, gnu::always_inline]] static V digit_ladder(V digits) {                          \
    V x = P##_maddubs_epi16(digits, P##_set1_epi16(10 + (1 << 8)));                         \
    x = P##_madd_epi16(x, P##_set1_epi32(100 + (1 << 16)));                                 \
    x = P##_packus_epi32(x, x);                                                             \
    x = P##_madd_epi16(x, P##_set1_epi32(10000 + (1 << 16)));                               \
    return P##_add_epi64(P##_mul_epu32(x, SET1_EPI64(100'000'000)), P##_srli_epi64(x, 32)); \
  }

}  // namespace vrel::fast
