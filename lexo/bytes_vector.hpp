// The vector scans' one loop, which each instruction set's file fills in. A set is a type with
//
//   Vector, and kBytes, the bytes in one;
//   template <bool kSame> void flags(Vector& out, const char* a, const char* b);  of the
//     kBytes bytes at a, at any alignment, 0xFF in each that is white space and 0 in the
//     others; or when kSame, 0xFF in each that is the same as the byte at b, 0 in each other;
//   template <bool kEither> void join(Vector& out, const Vector& x, const Vector& y);  x | y
//     when kEither, x & y otherwise;
//   Mask bits(const Vector& flags);  kBitsPerByte bits for each byte of a vector of 0x00 and
//     0xFF bytes, the first byte's lowest, and kAllBits, the mask of a vector of 0xFF bytes;
//   bool any_up_to_space(const char* p);  whether any of the 4 * kBytes bytes at p is ' ' or
//     below, as every white space byte is.
// Vectors go by reference: outside the functions compiled for a set's instructions (as the
// loop here is, until it is inlined into one) the compilers refuse them by value.
//
// A scan takes four vectors at a time, tests them together and looks at each only when one of
// them holds the byte it seeks. A scan for white space first passes over the blocks whose bytes
// are all above ' ', as most bytes of words are, with a test half as dear. The rest of the range
// goes a vector at a time, the last one ending at the end of the range, over bytes already known
// not to be the one sought. Ranges shorter than a vector are left to the word-at-a-time scan. A
// set's file instantiates the scans inside functions compiled for its instructions; the loop is
// always inlined there, so every piece of it gets them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>

#include "bytes_sets.hpp"

namespace lexo::vector {

// What a scan stops at: white space, a byte that is not white space, or a byte that differs
// between two ranges.
enum class Stop { space, word, difference };

// The offset of the first byte of [a, a + size) (and of [b, b + size) for a difference) that
// the scan stops at, or size; size >= Set::kBytes.
template <class Set, Stop kStop>
[[gnu::always_inline]] inline std::size_t first_stop(const char* a, const char* b,
                                                     std::size_t size) {
  constexpr std::size_t kWidth = Set::kBytes;
  // A scan stops where its flags are set (white space), or where they are clear.
  constexpr bool kStopWhereSet = kStop == Stop::space;
  constexpr bool kSame = kStop == Stop::difference;
  // A bit for each byte the scan stops at, from the bits of a vector of flags.
  const auto marks = [](auto bits) { return kStopWhereSet ? bits : bits ^ Set::kAllBits; };
  const auto offset = [](auto marked) {
    return static_cast<std::size_t>(std::countr_zero(marked)) / Set::kBitsPerByte;
  };
  typename Set::Vector f0, f1, f2, f3, all;
  std::size_t at = 0;
  for (; size - at >= 4 * kWidth; at += 4 * kWidth) {
    if constexpr (kStop == Stop::space)
      if (!Set::any_up_to_space(a + at)) continue;
    Set::template flags<kSame>(f0, a + at, b + at);
    Set::template flags<kSame>(f1, a + at + kWidth, b + at + kWidth);
    Set::template flags<kSame>(f2, a + at + 2 * kWidth, b + at + 2 * kWidth);
    Set::template flags<kSame>(f3, a + at + 3 * kWidth, b + at + 3 * kWidth);
    Set::template join<kStopWhereSet>(all, f0, f1);
    Set::template join<kStopWhereSet>(all, all, f2);
    Set::template join<kStopWhereSet>(all, all, f3);
    if (marks(Set::bits(all)) == 0) continue;
    if (const auto marked = marks(Set::bits(f0)); marked != 0) return at + offset(marked);
    if (const auto marked = marks(Set::bits(f1)); marked != 0) return at + kWidth + offset(marked);
    if (const auto marked = marks(Set::bits(f2)); marked != 0)
      return at + 2 * kWidth + offset(marked);
    return at + 3 * kWidth + offset(marks(Set::bits(f3)));
  }
  for (;; at += kWidth) {
    // The last vector ends at the end of the range.
    at = std::min(at, size - kWidth);
    Set::template flags<kSame>(f0, a + at, b + at);
    if (const auto marked = marks(Set::bits(f0)); marked != 0) return at + offset(marked);
    if (at + kWidth == size) return size;
  }
}

// The scans of bytes.hpp in a set's vectors.
template <class Set>
[[gnu::always_inline]] inline const char* find_space(const char* p, const char* end) {
  const auto size = static_cast<std::size_t>(end - p);
  if (size < Set::kBytes) return by_word::find_space(p, end);
  return p + first_stop<Set, Stop::space>(p, p, size);
}

template <class Set>
[[gnu::always_inline]] inline const char* find_word(const char* p, const char* end) {
  const auto size = static_cast<std::size_t>(end - p);
  if (size < Set::kBytes) return by_word::find_word(p, end);
  return p + first_stop<Set, Stop::word>(p, p, size);
}

template <class Set>
[[gnu::always_inline]] inline std::size_t common_prefix(const char* a, const char* b,
                                                        std::size_t size) {
  if (size < Set::kBytes) return by_word::common_prefix(a, b, size);
  return first_stop<Set, Stop::difference>(a, b, size);
}

}  // namespace lexo::vector
