// The fast path's byte tricks: finding white space 64 bytes at a time, counting bits, and checking
// and converting digits eight at a time. Words are loaded little-endian, so the first byte of the
// text is the lowest byte of the word.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace vrel::swar {

static_assert(std::endian::native == std::endian::little, "the digit tricks assume little-endian");

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;

inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

inline constexpr std::uint64_t kLow7 = 0x7F * kEachByte;
inline constexpr std::uint64_t kHigh = 0x80 * kEachByte;

// The high bit (0x80) of each byte of `word` that is not a decimal digit, and zero for each
// digit. Exact for every byte: no carry crosses from one byte into the next.
constexpr std::uint64_t non_digits(std::uint64_t word) {
  // Digits become 0 to 9; a byte that was 0x80 or more keeps its high bit, and adding 0x76 to
  // the low seven bits sets it for 10 or more.
  const std::uint64_t x = word ^ ('0' * kEachByte);
  return (x | ((x & kLow7) + (0x80 - 10) * kEachByte)) & kHigh;
}

// A mask of the last `count` (0 to 8) bytes of a word.
constexpr std::uint64_t last_bytes(int count) {
  return count == 0 ? 0 : ~std::uint64_t{0} << (8 * (8 - count));
}

// Where the digits of a number of 0 to 16 digits lie in the two words that end with its last
// digit: the last eight in the low word, the others at the end of the high word. A table,
// because a test of the count would become a branch, mispredicted whenever short and long
// numbers mix.
struct DigitMasks {
  std::uint64_t low;
  std::uint64_t high;
};
inline constexpr auto kDigitMasks = [] {
  std::array<DigitMasks, 17> masks{};
  for (int count = 0; count <= 16; ++count)
    masks[count] = {last_bytes(std::min(count, 8)), last_bytes(std::max(count - 8, 0))};
  return masks;
}();

// The number written by eight digit values (0 to 9, one a byte, the first most significant).
constexpr std::uint32_t eight_digit_value(std::uint64_t digits) {
  // Pairs first: each byte becomes ten times itself plus the next, so bytes 0, 2, 4 and 6
  // hold the two-digit numbers d01, d23, d45 and d67.
  digits = digits * 10 + (digits >> 8);
  // Then two multiplications gather d01 * 10^6 + d23 * 10^4 + d45 * 100 + d67 in the high
  // half; no partial sum is large enough to carry into it from the low half.
  constexpr std::uint64_t kPairs = 0x000000FF000000FF;
  const std::uint64_t outer = (digits & kPairs) * (100 + (std::uint64_t{1000000} << 32));
  const std::uint64_t inner = ((digits >> 16) & kPairs) * (1 + (std::uint64_t{10000} << 32));
  return static_cast<std::uint32_t>((outer + inner) >> 32);
}

// One bit for each white-space byte (space, tab, line feed, vertical tab, form feed, carriage
// return) among the 64 bytes at `p`, bit i for p[i]: eight bytes at a time in a word, which
// every processor can do. space_bits below is the one to call.
inline std::uint64_t space_bits_swar(const char* p) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t word = load8(p + 8 * i);
    // A byte's high bit is set when it is a space: adding 0x7F to its low 7 bits carries into
    // the high bit unless they are zero, and no carry leaves the byte.
    const std::uint64_t x = word ^ (' ' * kEachByte);
    const std::uint64_t space = ~(((x & kLow7) + kLow7) | x) & kHigh;
    // ... or when it is a control from '\t' (9) to '\r' (13): at least 9, not at least 14.
    const std::uint64_t low = word & kLow7;
    const std::uint64_t control =
        (low + (0x80 - 9) * kEachByte) & ~(low + (0x80 - 14) * kEachByte) & ~word & kHigh;
    // Gathers the eight high bits into one byte, the first byte's lowest.
    const std::uint64_t gathered = ((space | control) >> 7) * 0x0102040810204080 >> 56;
    bits |= gathered << (8 * i);
  }
  return bits;
}

#if defined(__SSE2__) || defined(_M_X64)
// The same sixteen bytes at a time, with the SSE2 instructions of every x86-64 processor.
inline std::uint64_t space_bits(const char* p) {
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i controls_after_tab = _mm_set1_epi8('\r' - '\t');
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    // A byte from '\t' to '\r' is at most 4 after taking '\t' away, unsigned.
    const __m128i from_tab = _mm_sub_epi8(bytes, tab);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, controls_after_tab), from_tab);
    const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(space, control)));
    bits |= std::uint64_t{mask} << (16 * i);
  }
  return bits;
}
#else
inline std::uint64_t space_bits(const char* p) {
  return space_bits_swar(p);
}
#endif

// The number of bits set in `word`. Where x86 may lack the popcount instruction, which
// x86-64 did before its second level, std::popcount is a library call that costs more than this.
constexpr int count_bits(std::uint64_t word) {
#if (defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)) && \
    !defined(__POPCNT__)
  word -= (word >> 1) & (0x55 * kEachByte);
  word = (word & (0x33 * kEachByte)) + ((word >> 2) & (0x33 * kEachByte));
  word = (word + (word >> 4)) & (0x0F * kEachByte);
  return static_cast<int>((word * kEachByte) >> 56);  // the bytes' sum gathers in the top byte
#else
  return std::popcount(word);
#endif
}

// What reading a token found, as bits that a group's tokens combine with |.
enum TokenKind : unsigned {
  kPlain = 0,      // an optional '-', then digits with no leading zero, and not "-0": the token
                   // is written exactly as its value is
  kRespelled = 1,  // valid, yet its value is written otherwise: a '+', leading zeros, "-0"
  kUnread = 2,     // not read here: longer than 16 digits, or not an integer in the 32-bit range
};

// Reads the `length` bytes at `p` as an integer: an optional sign, then 1 to 16 digits, in the
// 32-bit signed range. The 16 bytes before the token's end must be readable, even where they
// lie before `p`.
inline TokenKind read_token(const char* p, std::size_t length, std::int32_t& value) {
  const bool negative = *p == '-';
  const bool sign = negative | (*p == '+');
  const std::size_t count = length - sign;  // of digits, if the rest are digits
  // The digits are read back from the token's end, so the last one always lands in the last
  // byte of a word whatever the length, and nothing below branches on it.
  const DigitMasks masks = kDigitMasks[std::min<std::size_t>(count, 16)];
  const char* end = p + length;
  const std::uint64_t low_text = load8(end - 8);
  const std::uint64_t high_text = load8(end - 16);
  const bool digits_only =
      ((non_digits(low_text) & masks.low) | (non_digits(high_text) & masks.high)) == 0;
  // Bytes before the digits are masked to 0: leading zeros.
  const std::uint64_t magnitude =
      std::uint64_t{eight_digit_value((high_text ^ ('0' * kEachByte)) & masks.high)} * 100'000'000 +
      eight_digit_value((low_text ^ ('0' * kEachByte)) & masks.low);
  // Combined with & rather than &&, which could become a branch for each test.
  const bool valid =
      digits_only & (count - 1 < 16) & (magnitude <= std::uint64_t{INT32_MAX} + negative);
  const bool plain = (*p != '+') & ((p[sign] != '0') | ((count == 1) & !negative));
  // The sign applied without a branch: negating is flipping every bit and adding one.
  const std::int64_t flip = -static_cast<std::int64_t>(negative);
  value = static_cast<std::int32_t>((static_cast<std::int64_t>(magnitude) ^ flip) - flip);
  return valid ? (plain ? kPlain : kRespelled) : kUnread;
}

}  // namespace vrel::swar
