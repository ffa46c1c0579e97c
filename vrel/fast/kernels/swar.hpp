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

// The number written by eight digit values (0 to 9, one a byte, the first most significant):
// the conversion of eight digits in one word with three multiplications that Wojciech Mula and
// Daniel Lemire published ("Faster integer parsing", 2018; simdjson's parse_eight_digits).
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

// The high bit (0x80) of each byte of `word` that is `c`: the exact test for a zero byte of
// Sean Eron Anderson's "Bit Twiddling Hacks". Exact for every byte: adding 0x7F to a byte's low
// seven bits carries into its high bit unless they are zero, and no carry leaves the byte.
constexpr std::uint64_t equal_bytes(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (static_cast<std::uint8_t>(c) * kEachByte);
  return ~(((x & kLow7) + kLow7) | x) & kHigh;
}

// The high bits of the eight bytes of `highs` (all its other bits clear) gathered into one
// byte, the first byte's lowest: one multiplication sums each high bit, shifted, into the top
// byte (a word's stand-in for x86's movemask).
constexpr std::uint64_t gather_high_bits(std::uint64_t highs) {
  return (highs >> 7) * 0x0102040810204080 >> 56;
}

// One bit for each white-space byte (space, tab, line feed, vertical tab, form feed, carriage
// return) among the 64 bytes at `p`, bit i for p[i]: eight bytes at a time in a word, which
// every processor can do. space_bits below is the one to call.
inline std::uint64_t space_bits_swar(const char* p) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t word = load8(p + 8 * i);
    // A byte's high bit is set when it is a space...
    const std::uint64_t space = equal_bytes(word, ' ');
    // ... or when it is a control from '\t' (9) to '\r' (13): at least 9, not at least 14.
    const std::uint64_t low = word & kLow7;
    const std::uint64_t control =
        (low + (0x80 - 9) * kEachByte) & ~(low + (0x80 - 14) * kEachByte) & ~word & kHigh;
    bits |= gather_high_bits(space | control) << (8 * i);
  }
  return bits;
}

// One bit for each '+' or '-' among the 64 bytes at `p`, as space_bits_swar does it.
inline std::uint64_t sign_bits_swar(const char* p) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t word = load8(p + 8 * i);
    bits |= gather_high_bits(equal_bytes(word, '+') | equal_bytes(word, '-')) << (8 * i);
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

inline std::uint64_t sign_bits(const char* p) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
    bits |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(sign))} << (16 * i);
  }
  return bits;
}
#else
inline std::uint64_t space_bits(const char* p) {
  return space_bits_swar(p);
}
inline std::uint64_t sign_bits(const char* p) {
  return sign_bits_swar(p);
}
#endif

// The number of bits set in `word`. Where x86 may lack the popcount instruction, which
// x86-64 did before its second level, std::popcount is a library call that costs more than this.
constexpr int count_bits(std::uint64_t word) {
#if (defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)) && \
    !defined(__POPCNT__)
  // The parallel count in pairs, nibbles and bytes of "Hacker's Delight" (Henry S. Warren).
  word -= (word >> 1) & (0x55 * kEachByte);
  word = (word & (0x33 * kEachByte)) + ((word >> 2) & (0x33 * kEachByte));
  word = (word + (word >> 4)) & (0x0F * kEachByte);
  return static_cast<int>((word * kEachByte) >> 56);  // the bytes' sum gathers in the top byte
#else
  return std::popcount(word);
#endif
}

// The index of the lowest bit set in `word`, 64 for none. A 32-bit build counts in the word's
// halves: its compilers make a 64-bit count a library call.
constexpr int lowest_bit(std::uint64_t word) {
  if constexpr (sizeof(void*) < sizeof(std::uint64_t)) {
    const auto low = static_cast<std::uint32_t>(word);
    return low != 0 ? std::countr_zero(low)
                    : 32 + std::countr_zero(static_cast<std::uint32_t>(word >> 32));
  } else {
    return std::countr_zero(word);
  }
}

// What reading a token found, as bits that a group's tokens combine with |.
enum TokenKind : unsigned {
  kCanonical = 0,      // an optional '-', then digits with no leading zero, and not "-0": the token
                       // is written exactly as its value is
  kRespelled = 1,      // valid, yet its value is written otherwise: leading zeros, "-0", or a '+'
                       // before them
  kRejected = 2,       // not an integer in the 32-bit range (or, where a kernel says so, not read)
  kLong = 4,           // 16 bytes or more, left unread for read_long_token
  kPlusCanonical = 8,  // valid, a '+' and then digits written exactly as its value is ("+5", "+0"),
                       // where a kernel tells it apart (read_token does not)
};

// The `count` (0 to 16) bytes that end at `end` read as digits: their value, and whether they
// are all digits. The 16 bytes before `end` must be readable.
struct LastDigits {
  std::uint64_t value;
  bool all_digits;
};
inline LastDigits last_digits(const char* end, std::size_t count) {
  // The digits are read back from the end, so the last one always lands in the last byte of
  // a word whatever the count, and nothing below branches on it; bytes before them are masked
  // to 0, as leading zeros.
  const DigitMasks masks = kDigitMasks[count];
  const std::uint64_t low_text = load8(end - 8);
  const std::uint64_t high_text = load8(end - 16);
  return {
      std::uint64_t{eight_digit_value((high_text ^ ('0' * kEachByte)) & masks.high)} * 100'000'000 +
          eight_digit_value((low_text ^ ('0' * kEachByte)) & masks.low),
      ((non_digits(low_text) & masks.low) | (non_digits(high_text) & masks.high)) == 0};
}

// The value of a magnitude with the sign applied, without a branch: negating is flipping every
// bit and adding one.
constexpr std::int32_t signed_value(std::uint64_t magnitude, bool negative) {
  const std::int64_t flip = -static_cast<std::int64_t>(negative);
  return static_cast<std::int32_t>((static_cast<std::int64_t>(magnitude) ^ flip) - flip);
}

// Reads the `length` bytes at `p` as an integer: an optional sign, then 1 to 15 digits, in the
// 32-bit signed range; tokens of 16 bytes and more are left to read_long_token. The 16 bytes
// before the token's end must be readable, even where they lie before `p`.
inline TokenKind read_token(const char* p, std::size_t length, std::int32_t& value) {
  const bool negative = *p == '-';
  const bool sign = negative | (*p == '+');
  const std::size_t count = length - sign;  // of digits, if the rest are digits
  const LastDigits digits = last_digits(p + length, std::min<std::size_t>(count, 16));
  // Combined with & rather than &&, which could become a branch for each test.
  const bool valid =
      digits.all_digits & (count != 0) & (digits.value <= std::uint64_t{INT32_MAX} + negative);
  const bool canonical = (*p != '+') & ((p[sign] != '0') | ((count == 1) & !negative));
  value = signed_value(digits.value, negative);
  if (length >= 16) return kLong;
  // A '+' counts as respelled: telling kPlusCanonical apart here costs canonical tokens more than
  // it saves.
  return valid ? (canonical ? kCanonical : kRespelled) : kRejected;
}

// Reads the bytes from `p` to `end`, 16 or more, as an integer: an optional sign, then digits
// of which all but the last 10 or so are leading zeros, in the 32-bit signed range. False for
// any other token. The zeros are passed over eight at a time, so that a token padded to any
// width costs about what a short one does.
inline bool read_long_token(const char* p, const char* end, std::int32_t& value) {
  const bool negative = *p == '-';
  p += negative | (*p == '+');
  while (end - p > 16 && load8(p) == '0' * kEachByte)
    p += 8;
  while (end - p > 16 && *p == '0')
    ++p;
  // More than 16 bytes left: a digit that is not a leading zero, too many for the range, or a
  // byte that is not a digit.
  if (end - p > 16) return false;
  const LastDigits digits = last_digits(end, static_cast<std::size_t>(end - p));
  if (!digits.all_digits || digits.value > std::uint64_t{INT32_MAX} + negative) return false;
  value = signed_value(digits.value, negative);
  return true;
}

}  // namespace vrel::swar
