// The AVX2 kernel (with BMI1 and BMI2), two tokens at a time.
//
// White space: two compares of 32 bytes give a mask with a bit per byte. Bounds: a table gives
// the offsets of the token starts and ends in each byte of that mask (kSetBits). Tokens: each of
// two 16-byte lanes takes the 16 bytes that end with one token, so the token's last digit lies in
// the lane's last byte; masks of the lanes' bytes ('-', '+', '0', not a digit, the token's
// own) tell which tokens are valid and which canonical (read_lanes). Values: the digits, all else
// zeroed, go down the ladder of multiply-adds (VREL_DIGIT_LADDER); then the sign, and a test
// that the value fits 32 bits. The AVX-512 kernel does the same four tokens at a time.
#include "fast/kernels/kernel_pass.hpp"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include "fast/kernels/kernel_x86.hpp"

// Every function here that touches the registers is compiled for the kernel's instructions;
// it is only called once the processor is known to have them. BMI1 makes each "and not" of the
// masks, and each step of a walk over a mask's bits, one instruction instead of two.
#define KERNEL_TARGET gnu::target("avx2,bmi,bmi2")

namespace vrel::fast {

namespace {

// The top bit of each of the 32 bytes.
[[KERNEL_TARGET]] std::uint64_t bits(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// Classifying bytes: white space and signs as masks with a bit per byte, and the bounds of
// tokens from them.
struct Avx2Bytes {
  // White space among the 32 bytes at `p`.
  [[KERNEL_TARGET]] static std::uint64_t space_half(const char* p) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // '\t' to '\r' are at most 4 after taking '\t' away, unsigned.
    const __m256i from_tab = _mm256_sub_epi8(bytes, _mm256_set1_epi8('\t'));
    const __m256i control =
        _mm256_cmpeq_epi8(_mm256_min_epu8(from_tab, _mm256_set1_epi8('\r' - '\t')), from_tab);
    return bits(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')), control));
  }

  [[KERNEL_TARGET]] static std::uint64_t space_bits(const char* p) {
    return space_half(p) | space_half(p + 32) << 32;
  }

  // '+' and '-' among the 32 bytes at `p`.
  [[KERNEL_TARGET]] static std::uint64_t sign_half(const char* p) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return bits(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+')),
                                _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-'))));
  }

  [[KERNEL_TARGET]] static std::uint64_t sign_bits(const char* p) {
    return sign_half(p) | sign_half(p + 32) << 32;
  }

  // A byte of the mask at a time: a table gives the offsets of its set bits, which are
  // widened and written eight at a time.
  [[KERNEL_TARGET]] static Bound* add_bounds(Bound* out, std::uint64_t changes, Bound window) {
    for (std::size_t byte = 0; byte < 8; ++byte) {
      const auto bits = static_cast<std::uint8_t>(changes >> (8 * byte));
      const __m256i offsets = _mm256_cvtepu8_epi32(_mm_loadl_epi64(
          reinterpret_cast<const __m128i*>(kSetBits<std::uint8_t>.offsets[bits].data())));
      const auto base = static_cast<int>(window + 8 * byte);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                          _mm256_add_epi32(offsets, _mm256_set1_epi32(base)));
      out += swar::count_bits(bits);
    }
    return out;
  }
};

// Reading tokens: a group's values, and what kinds of token it holds, from its bounds.
struct Avx2Tokens {
  VREL_DIGIT_LADDER(KERNEL_TARGET, __m256i, _mm256, _mm256_set1_epi64x)

  // The two lanes in order.
  [[KERNEL_TARGET]] static __m256i two(__m128i a, __m128i b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
  }

  // Where first_eight_lengths puts the length of each token.
  static constexpr std::array<char, 8> kLengthAt = {0, 2, 8, 10, 4, 6, 12, 14};

  // The lengths of four tokens, at most 16, in the low halves of the 64-bit pairs of their
  // bounds. The high halves are of no use, and are taken down to 16 too, so that every 32-bit
  // length packs without loss.
  [[KERNEL_TARGET]] static __m256i four_lengths(const Bound* bounds) {
    const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bounds));
    return _mm256_min_epu32(_mm256_sub_epi32(_mm256_srli_epi64(pairs, 32), pairs),
                            _mm256_set1_epi32(16));
  }

  // The lengths of the group's first eight tokens, at most 16, in the bytes of each lane that
  // kLengthAt gives: worked out eight at a time from the bounds, saturated so that none wraps.
  [[KERNEL_TARGET]] static __m256i first_eight_lengths(const Bound* bounds) {
    // Packs work within lanes: the low lane gets tokens 0, 1, 4 and 5, the high one the others,
    // and the last step gives each lane both halves.
    const __m256i words = _mm256_packus_epi32(four_lengths(bounds), four_lengths(bounds + 8));
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), _MM_SHUFFLE(2, 0, 2, 0));
  }

  // The marks of the bytes of a token in each lane, from its length in every byte of the
  // lane: the last `length` bytes.
  [[KERNEL_TARGET]] static __m256i marks_of(__m256i length) {
    return _mm256_cmpgt_epi8(
        length, _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13,
                                 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
  }

  // The marks of tokens `a` and `b`, of the first eight, from their lengths.
  [[KERNEL_TARGET]] static __m256i marks_of(__m256i lengths, std::size_t a, std::size_t b) {
    return marks_of(_mm256_shuffle_epi8(
        lengths, two(_mm_set1_epi8(kLengthAt[a]), _mm_set1_epi8(kLengthAt[b]))));
  }

  // Reads the tokens numbered `a` and `b` of the group into lanes, where `token` marks their
  // bytes; returns their values in order in the low 64 bits, and adds what it found in them to
  // `found`.
  template <ReadMode kMode>
  [[KERNEL_TARGET]] static __m128i read_two(const char* base, const Bound* bounds, std::size_t a,
                                            std::size_t b, __m256i token,
                                            GroupKinds<std::uint32_t>& found) {
    const __m256i text = two(ending(base, bounds, a), ending(base, bounds, b));

    const __m256i zero = _mm256_setzero_si256();
    const __m256i digits = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
    const __m256i minus = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('-'));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(9)), digits);
    const LaneTokens<std::uint32_t> lanes = read_lanes<kMode, std::uint32_t>(
        static_cast<std::uint32_t>(bits(token)), static_cast<std::uint32_t>(bits(minus)),
        kMode != ReadMode::canonical_only
            ? static_cast<std::uint32_t>(bits(_mm256_cmpeq_epi8(text, _mm256_set1_epi8('+'))))
            : 0,
        static_cast<std::uint32_t>(bits(_mm256_cmpeq_epi8(digits, zero))),
        ~static_cast<std::uint32_t>(bits(digit)));

    // The token's digits alone: its sign, and the bytes before it, are zeroed.
    const __m256i magnitude =
        digit_ladder(_mm256_and_si256(_mm256_and_si256(token, digit), digits));

    // Both 64-bit halves of each lane hold its value; a lane is negative when its sign bytes,
    // summed over each half and then over both, are not zero. A '-' anywhere but at the start
    // leaves the token unread.
    __m256i sign = _mm256_sad_epu8(_mm256_and_si256(minus, token), zero);
    sign = _mm256_add_epi64(sign, _mm256_shuffle_epi32(sign, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m256i negative = _mm256_cmpgt_epi64(sign, zero);  // all ones or zero
    const __m256i too_large =
        _mm256_cmpgt_epi64(_mm256_add_epi64(magnitude, negative), _mm256_set1_epi64x(INT32_MAX));
    // A long token's lane, whose value is read_long_token's, has no digits to be too large.
    const auto too_large_bits = static_cast<std::uint32_t>(bits(too_large));
    found.add<kMode>(
        lanes, kMode == ReadMode::long_apart ? too_large_bits & lanes.digits : too_large_bits);

    const __m256i value = _mm256_sub_epi64(_mm256_xor_si256(magnitude, negative), negative);
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(value, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0)));
  }

  template <ReadMode kMode>
  [[KERNEL_TARGET]] static unsigned read_group(const char* base, const Bound* bounds,
                                               Group& values) {
    GroupKinds<std::uint32_t> found;
    const __m256i lengths = first_eight_lengths(bounds);
    for (std::size_t i = 0; i < 8; i += 2)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(values.data() + i),
                       read_two<kMode>(base, bounds, i, i + 1, marks_of(lengths, i, i + 1), found));
    // The last token in both lanes.
    const __m256i last =
        marks_of(_mm256_set1_epi8(static_cast<char>(std::min<Bound>(bounds[17] - bounds[16], 16))));
    values[8] = _mm_cvtsi128_si32(read_two<kMode>(base, bounds, 8, 8, last, found));
    return found.kinds();
  }
};

// The kernel: both, and the order of a group's output (X86Kernel's).
struct Avx2 : Avx2Bytes, Avx2Tokens, X86Kernel {};

}  // namespace

// On 32-bit x86 too, ahead of the AVX-512 kernel (see kernel_avx512.cpp).
VREL_DEFINE_KERNEL(avx2, Avx2, has_avx2, 3, KERNEL_TARGET);

}  // namespace vrel::fast

#else
VREL_KERNEL_NOT_BUILT(avx2)
#endif
