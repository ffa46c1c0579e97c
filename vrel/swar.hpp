// The fast path's byte tricks: finding white space 64 bytes at a time, and checking and
// converting digits eight at a time. Words are loaded little-endian, so the first byte of the
// text is the lowest byte of the word.
#pragma once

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

// A byte of high bits (0xF0) for each byte of `word` that is not a decimal digit, and zero
// for each digit.
constexpr std::uint64_t non_digits(std::uint64_t word) {
  // A byte is a digit when its high nibble is 3 both as it is and after adding 6: 0x30 to
  // 0x39 stay in 0x3_, 0x3a to 0x3f move on to 0x4_. A carry only runs into the next byte,
  // so every byte up to and including the first non-digit is judged right.
  const std::uint64_t high = word & (0xF0 * kEachByte);
  const std::uint64_t high_after_6 = (word + 6 * kEachByte) & (0xF0 * kEachByte);
  return (high ^ (0x30 * kEachByte)) | (high_after_6 ^ (0x30 * kEachByte));
}

// A mask of the first `count` (0 to 8) bytes of a word. A table, because no one shift covers
// both 0 and 8, and a test of the count would become a branch.
inline constexpr std::uint64_t kFirstBytes[] = {0,
                                                0xFF,
                                                0xFFFF,
                                                0xFFFFFF,
                                                0xFFFFFFFF,
                                                0xFFFFFFFFFF,
                                                0xFFFFFFFFFFFF,
                                                0xFFFFFFFFFFFFFF,
                                                0xFFFFFFFFFFFFFFFF};
constexpr std::uint64_t first_bytes(int count) {
  return kFirstBytes[count];
}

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

// The number written by the first `count` (1 to 8) digits of `word`.
constexpr std::uint32_t digits_value(std::uint64_t word, int count) {
  // Bytes past the digits may borrow when '0' is taken away, but a borrow only runs upward
  // and the shift drops those bytes; the zeros shifted in are leading zeros.
  return eight_digit_value((word - '0' * kEachByte) << (8 * (8 - count)));
}

// One bit for each white-space byte (space, tab, line feed, vertical tab, form feed, carriage
// return) among the 64 bytes at `p`, bit i for p[i]: eight bytes at a time in a word, which
// every processor can do. space_bits below is the one to call.
inline std::uint64_t space_bits_swar(const char* p) {
  constexpr std::uint64_t kLow7 = 0x7F * kEachByte;
  constexpr std::uint64_t kHigh = 0x80 * kEachByte;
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

// What the head of a number is worth against a tail of 0, 1 or 2 digits.
inline constexpr std::uint32_t kTailScale[] = {1, 10, 100};

// Parses the `length` bytes at `p` as a plain integer: an optional '-', then 1 to 10 digits
// with no leading zero, in the 32-bit signed range, and not "-0". Such a token is written back
// exactly as it was read. Returns false for anything else, which the reference scanner then
// takes. `p` must be followed by 16 readable bytes.
inline bool parse_plain_int(const char* p, std::size_t length, std::int32_t& value) {
  const bool negative = *p == '-';
  const char* digits = p + negative;
  const int count = static_cast<int>(length) - negative;
  if (count < 1 || count > 10) return false;
  // Short and long numbers come in random order, so nothing below branches on the length: a
  // branch there would be mispredicted a third of the time. The first eight digits go to the
  // head, up to two more to the tail.
  const std::uint64_t head = load8(digits);
  const std::uint64_t tail = load8(digits + 8);
  const int head_length = count < 8 ? count : 8;
  const int tail_length = count - head_length;
  const std::uint64_t tail_mask = first_bytes(tail_length);
  if (((non_digits(head) & first_bytes(head_length)) | (non_digits(tail) & tail_mask)) != 0)
    return false;
  // The tail's digits, moved up so that its last digit is always in the second byte.
  const std::uint64_t tail_digits = ((tail - '0' * kEachByte) & tail_mask)
                                    << (16 - 8 * tail_length);
  const std::uint64_t magnitude =
      std::uint64_t{digits_value(head, head_length)} * kTailScale[tail_length] +
      (tail_digits & 0xFF) * 10 + ((tail_digits >> 8) & 0xFF);
  if ((digits[0] == '0' && (count > 1 || negative)) ||
      magnitude > std::uint64_t{INT32_MAX} + negative)
    return false;
  // The sign applied without a branch: negating is flipping every bit and adding one.
  const std::int64_t sign = -static_cast<std::int64_t>(negative);
  value = static_cast<std::int32_t>((static_cast<std::int64_t>(magnitude) ^ sign) - sign);
  return true;
}

}  // namespace vrel::swar
