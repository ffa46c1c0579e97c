// The AVX-512 kernel (with BW, VL and VBMI2), four tokens at a time.
//
// White space: one compare of 64 bytes gives a mask with a bit per byte. Bounds: one compress
// gathers the offsets of a window's token starts and ends. Tokens: each of four
// 16-byte lanes takes the 16 bytes that end with one token, so the token's last digit lies in
// the lane's last byte; masks of the lanes' bytes ('-', '+', '0', not a digit, the token's
// own) tell which tokens are valid and which canonical (read_lanes). Values: the digits, all else
// zeroed, go down the ladder of multiply-adds (VREL_DIGIT_LADDER); then the sign, and a test
// that the value fits 32 bits. The AVX2 kernel does the same two tokens at a time.
#include "fast/kernels/kernel_pass.hpp"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include "fast/kernels/kernel_x86.hpp"

// GCC 12 takes the undefined vector that its own intrinsics start from for a fault (its bug
// 105593), certain of it when compiling for 32-bit x86.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// Every function here that touches the registers is compiled for the kernel's instructions;
// it is only called once the processor is known to have them.
#define KERNEL_TARGET gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi2,avx2,bmi,bmi2")

namespace vrel::fast {

namespace {

// Classifying bytes: white space and signs as masks with a bit per byte, and the bounds of
// tokens from them.
struct Avx512Bytes {
  [[KERNEL_TARGET]] static std::uint64_t space_bits(const char* p) {
    const __m512i bytes = _mm512_loadu_si512(p);
    // '\t' to '\r' are at most 4 after taking '\t' away, unsigned.
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')) |
           _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('\t')),
                                  _mm512_set1_epi8('\r' - '\t'));
  }

  [[KERNEL_TARGET]] static std::uint64_t sign_bits(const char* p) {
    const __m512i bytes = _mm512_loadu_si512(p);
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+')) |
           _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'));
  }

  // Writes `base` plus each of 16 bytes.
  [[KERNEL_TARGET]] static void widen(Bound* out, __m512i base, __m128i sixteen) {
    _mm512_storeu_si512(out, _mm512_add_epi32(base, _mm512_cvtepu8_epi32(sixteen)));
  }

  // The offsets of the set bits gathered into the low bytes of a register by one compress, as
  // simdjson's AVX-512 kernel flattens set bits, then widened 16 at a time. The first 32 are
  // always written: a window often has 16 or so, so a branch on whether there are more than 16
  // would often be mispredicted.
  [[KERNEL_TARGET]] static Bound* add_bounds(Bound* out, std::uint64_t changes, Bound window) {
    static constexpr auto kOffsets = [] {
      std::array<std::uint8_t, 64> offsets{};
      for (std::size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = static_cast<std::uint8_t>(i);
      return offsets;
    }();
    Bound* const end = out + swar::count_bits(changes);
    const __m512i offsets =
        _mm512_maskz_compress_epi8(changes, _mm512_loadu_si512(kOffsets.data()));
    const __m512i base = _mm512_set1_epi32(static_cast<int>(window));
    widen(out, base, _mm512_castsi512_si128(offsets));
    widen(out + 16, base, _mm512_extracti32x4_epi32(offsets, 1));
    if (end > out + 32) [[unlikely]] {
      widen(out + 32, base, _mm512_extracti32x4_epi32(offsets, 2));
      widen(out + 48, base, _mm512_extracti32x4_epi32(offsets, 3));
    }
    return end;
  }
};

// Reading tokens: a group's values, and what kinds of token it holds, from its bounds.
struct Avx512Tokens {
  VREL_DIGIT_LADDER(KERNEL_TARGET, __m512i, _mm512, _mm512_set1_epi64)

  // The four lanes in order.
  [[KERNEL_TARGET]] static __m512i four(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm512_inserti32x4(
        _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(a), b, 1), c, 2), d, 3);
  }

  // The marks of the bytes of the group's first eight tokens in their lanes, 16 bits a token:
  // its last `length` bits, all 16 for 16 and more. Lengths are worked out eight at a time
  // from the bounds, saturated so that none wraps.
  [[KERNEL_TARGET]] static __m128i first_eight_marks(const Bound* bounds) {
    const __m512i pairs = _mm512_loadu_si512(bounds);
    const __m512i lengths = _mm512_maskz_sub_epi32(0x5555, _mm512_srli_epi64(pairs, 32), pairs);
    return _mm_sllv_epi16(_mm_set1_epi16(-1),
                          _mm_subs_epu16(_mm_set1_epi16(16), _mm512_cvtusepi64_epi16(lengths)));
  }

  // Reads the tokens numbered `a` to `d` of the group into lanes, where `token` marks their
  // bytes; returns their values in order, and adds what it found in them to `found`.
  template <ReadMode kMode>
  [[KERNEL_TARGET]] static __m128i read_four(const char* base, const Bound* bounds, std::size_t a,
                                             std::size_t b, std::size_t c, std::size_t d,
                                             std::uint64_t token,
                                             GroupKinds<std::uint64_t>& found) {
    const __m512i text = four(ending(base, bounds, a), ending(base, bounds, b),
                              ending(base, bounds, c), ending(base, bounds, d));

    const __m512i digits = _mm512_sub_epi8(text, _mm512_set1_epi8('0'));
    const LaneTokens<std::uint64_t> lanes = read_lanes<kMode, std::uint64_t>(
        token, _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('-')),
        kMode != ReadMode::canonical_only ? _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('+')) : 0,
        _mm512_cmpeq_epi8_mask(digits, _mm512_setzero_si512()),
        _mm512_cmpgt_epu8_mask(digits, _mm512_set1_epi8(9)));

    // A long token's lane has no digits, so its value is 0, never too large.
    const __m512i magnitude = digit_ladder(_mm512_maskz_mov_epi8(lanes.digits, digits));

    // The first 64 bits of each lane are the ones used; a lane is negative when either half of
    // the lane's mask of its '-' has a bit.
    const __mmask8 halves =
        _mm512_test_epi64_mask(_mm512_movm_epi8(lanes.negative), _mm512_set1_epi8(-1));
    const auto negative = static_cast<__mmask8>((halves | halves >> 1) & 0x55);
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i largest = _mm512_mask_add_epi64(_mm512_set1_epi64(INT32_MAX), negative,
                                                  _mm512_set1_epi64(INT32_MAX), one);
    const __mmask8 too_large = _mm512_mask_cmpgt_epu64_mask(0x55, magnitude, largest);
    found.add<kMode>(lanes, too_large);

    const __m512i value =
        _mm512_mask_sub_epi64(magnitude, negative, _mm512_setzero_si512(), magnitude);
    return _mm512_castsi512_si128(_mm512_permutexvar_epi32(
        _mm512_setr_epi32(0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), value));
  }

  template <ReadMode kMode>
  [[KERNEL_TARGET]] static unsigned read_group(const char* base, const Bound* bounds,
                                               Group& values) {
    GroupKinds<std::uint64_t> found;
    auto* const fours = reinterpret_cast<__m128i*>(values.data());
    // The first four tokens' marks and the next four's, taken through memory, as 32-bit x86
    // has no move of 64 bits out of a register.
    std::array<std::uint64_t, 2> marks;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(marks.data()), first_eight_marks(bounds));
    // The last token in all four lanes.
    const std::uint64_t last_marks =
        (std::uint64_t{0xFFFF} << (16 - std::min<Bound>(bounds[17] - bounds[16], 16)) & 0xFFFF) *
        each_lane<std::uint64_t>(1);
    _mm_storeu_si128(fours, read_four<kMode>(base, bounds, 0, 1, 2, 3, marks[0], found));
    _mm_storeu_si128(fours + 1, read_four<kMode>(base, bounds, 4, 5, 6, 7, marks[1], found));
    values[8] = _mm_cvtsi128_si32(read_four<kMode>(base, bounds, 8, 8, 8, 8, last_marks, found));
    return found.kinds();
  }
};

// The kernel: both, and the order of a group's output (X86Kernel's).
struct Avx512 : Avx512Bytes, Avx512Tokens, X86Kernel {};

}  // namespace

// On 32-bit x86 this kernel ranks below the AVX2 one: there no general register holds a 64-bit
// mask, so each of its masks leaves a mask register through memory (70 such moves in its pass,
// against 8 in the 64-bit build) and each operation on one takes two instructions. Measured
// natively on a Xeon, over 100 MB of canonical groups, the 32-bit AVX-512 kernel spent 200 ms of
// CPU where the 32-bit AVX2 kernel spent 117; on an AMD EPYC, 0.167 s against 0.106 s on two
// threads (bench-vrel), and 107 ms of user CPU against 52 ms on one thread over 59 MB.
VREL_DEFINE_KERNEL(avx512, Avx512, has_avx512, sizeof(void*) == 4 ? 2 : 4, KERNEL_TARGET);

}  // namespace vrel::fast

#else
VREL_KERNEL_NOT_BUILT(avx512)
#endif
