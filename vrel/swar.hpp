// Digit handling eight bytes at a time, for the fast path. Words are loaded little-endian,
// so the first byte of the text is the lowest byte of the word.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vrel::swar {

static_assert(std::endian::native == std::endian::little, "the digit tricks assume little-endian");

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;

inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// How many bytes at the start of `word` are decimal digits, 0 to 8.
constexpr int leading_digits(std::uint64_t word) {
  // A byte is a digit when its high nibble is 3 both as it is and after adding 6: 0x30 to
  // 0x39 stay in 0x3_, 0x3a to 0x3f move on to 0x4_. A carry only runs into the next byte,
  // so every byte up to and including the first non-digit is judged right.
  const std::uint64_t high = word & (0xF0 * kEachByte);
  const std::uint64_t high_after_6 = (word + 6 * kEachByte) & (0xF0 * kEachByte);
  const std::uint64_t not_digit = (high ^ (0x30 * kEachByte)) | (high_after_6 ^ (0x30 * kEachByte));
  return not_digit == 0 ? 8 : std::countr_zero(not_digit) / 8;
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

// Parses a plain integer at `p`: an optional '-', then 1 to 10 digits with no leading zero,
// in the 32-bit signed range, not "-0", and ended by a byte before `end`. Such a token is
// written back exactly as it was read. Returns the byte after it, or nullptr for anything
// else, which the reference scanner then takes. `p` must be followed by 16 readable bytes,
// and the bytes from `end` on must not be digits.
inline const char* parse_plain_int(const char* p, const char* end, std::int32_t& value) {
  const bool negative = *p == '-';
  const char* digits = p + negative;
  const std::uint64_t head = load8(digits);
  const std::uint64_t tail = load8(digits + 8);
  // Short and long numbers come in random order, so the tail is always worked out and then
  // kept or dropped by arithmetic: a branch on the length would be mispredicted half the time.
  const int head_length = leading_digits(head);
  const int tail_length = leading_digits(tail) * (head_length == 8);
  if (head_length == 0 || tail_length > 2) return nullptr;
  const std::uint64_t first = (tail & 0xFF) - '0';
  const std::uint64_t second = ((tail >> 8) & 0xFF) - '0';
  const std::uint64_t tail_value = tail_length == 2 ? first * 10 + second : first * tail_length;
  const std::uint64_t tail_scale = tail_length == 2 ? 100 : 1 + 9 * tail_length;
  const std::uint64_t magnitude = digits_value(head, head_length) * tail_scale + tail_value;

  const char* after = digits + head_length + tail_length;
  if (after == end || (digits[0] == '0' && (after - digits > 1 || negative)) ||
      magnitude > std::uint64_t{INT32_MAX} + negative)
    return nullptr;
  value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                             : static_cast<std::int64_t>(magnitude));
  return after;
}

}  // namespace vrel::swar
