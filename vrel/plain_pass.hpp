// The fast path's one shape, which every kernel fills in: bounds of tokens found 64 bytes at a
// time from a bitmap of the white space, then groups read from those bounds. A kernel is a
// type with three static functions:
//
//   std::uint64_t space_bits(const char* p);
//     bit i set when p[i], of the 64 bytes at p, is white space;
//   Bound* add_bounds(Bound* out, std::uint64_t changes, Bound window);
//     writes `window` plus the offset of each set bit of `changes` from `out` on, and returns
//     the end of what it wrote; it may write up to 32 more;
//   template <bool kAnyForm>
//   unsigned read_group(const char* base, const Bound* bounds, Group& values);
//     reads the values of the nine tokens whose starts and ends, from `base`, are `bounds`,
//     each an optional sign and digits that its lanes hold, and returns what it found in
//     them, swar::TokenKind's bits combined; without kAnyForm, a kernel may return kUnread
//     for any group that is not plain, when that makes the plain ones faster to read.
//
// A kernel's file instantiates the pass inside functions compiled for its instructions; the
// pass is always inlined there, so every piece of it gets them.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "fast_path.hpp"
#include "group.hpp"
#include "lines.hpp"
#include "swar.hpp"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <immintrin.h>
#endif

namespace vrel::plain {

// Bounds are offsets from where the pass began, a token's start and its end (the byte after
// it) in turn.
using Bound = std::uint32_t;
inline constexpr std::size_t kBoundsPerGroup = 2 * kGroupSize;
// Bounds are found for this many windows of 64 bytes at a time: enough to amortize the
// pause to read groups, few enough that a pass that stops at its first group (one it can't
// take) wastes little.
inline constexpr std::size_t kWindowsPerRound = 8;
// Bounds left over from a round, those of a round, and the 32 that add_bounds may write past
// the last.
inline constexpr std::size_t kBoundsCapacity = kBoundsPerGroup + kWindowsPerRound * 64 + 32;
// A pass looks no further than offsets can say.
inline constexpr std::size_t kLongestPass = std::size_t{1} << 31;

// A kernel's add_bounds with a word's instructions. Eight at a time, whatever the count: the
// loop runs as often for most windows, so its branch is rarely mispredicted.
[[gnu::always_inline]] inline Bound* add_bounds_by_word(Bound* out, std::uint64_t changes,
                                                        Bound window) {
  Bound* const end = out + swar::count_bits(changes);
  do {
    for (int i = 0; i < 8; ++i) {
      *out++ = window + static_cast<Bound>(std::countr_zero(changes));
      changes &= changes - 1;
    }
  } while (changes != 0);
  return end;
}

// The first bytes of a stretch that lie within a window, as a mask of the window's bits.
constexpr std::uint64_t within(std::size_t window, std::size_t size) {
  return size - window >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (size - window)) - 1;
}

// The tokens that start in a stretch, window after window: bit i of each for the byte i of
// the window.
template <class K>
class TokenStarts {
 public:
  TokenStarts(const char* text, std::size_t size, bool in_token)
      : text_(text), size_(size), in_token_(in_token) {}

  bool done() const { return window_ >= size_; }
  std::size_t window() const { return window_; }
  [[gnu::always_inline]] std::uint64_t next() {
    const std::uint64_t token = ~K::space_bits(text_ + window_);
    const std::uint64_t starts = token & ~(token << 1 | in_token_);
    in_token_ = token >> 63;
    const std::uint64_t mask = within(window_, size_);
    window_ += 64;
    return starts & mask;
  }

 private:
  const char* text_;
  std::size_t size_;
  std::uint64_t in_token_;
  std::size_t window_ = 0;
};

template <class K>
[[gnu::always_inline]] inline std::uint64_t count_tokens(const char* text, std::size_t size,
                                                         bool in_token) {
  std::uint64_t tokens = 0;
  for (TokenStarts<K> starts(text, size, in_token); !starts.done();)
    tokens += static_cast<std::uint64_t>(swar::count_bits(starts.next()));
  return tokens;
}

template <class K>
[[gnu::always_inline]] inline const char* nth_token(const char* text, std::size_t size,
                                                    bool in_token, std::uint64_t n) {
  TokenStarts<K> starts(text, size, in_token);
  while (!starts.done()) {
    const std::size_t window = starts.window();
    std::uint64_t bits = starts.next();
    const auto here = static_cast<std::uint64_t>(swar::count_bits(bits));
    if (n < here) {
      for (; n > 0; --n)
        bits &= bits - 1;
      return text + window + std::countr_zero(bits);
    }
    n -= here;
  }
  return nullptr;
}

// Reads the nine tokens whose starts and ends, from `base`, are `bounds`, each of any length,
// a byte at a time: for the tokens that a kernel leaves unread, those too long for its lanes
// and the faults. False when one is not an optional sign and digits in the 32-bit range.
inline bool read_long_tokens(const char* base, const Bound* bounds, Group& values) {
  for (std::size_t i = 0; i < kGroupSize; ++i) {
    const char* p = base + bounds[2 * i];
    const char* const end = base + bounds[2 * i + 1];
    const bool negative = *p == '-';
    p += negative || *p == '+';
    if (p == end) return false;
    std::int64_t magnitude = 0;
    for (; p != end; ++p) {
      if (static_cast<unsigned char>(*p - '0') > 9) return false;
      magnitude = std::min<std::int64_t>(magnitude * 10 + (*p - '0'), std::int64_t{1} << 32);
    }
    if (magnitude > std::int64_t{INT32_MAX} + negative) return false;
    values[i] = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  }
  return true;
}

template <class K>
[[gnu::always_inline]] inline FastRun arrange_groups(const char* text, std::size_t size,
                                                     std::int64_t limit, LineWriter& out) {
  size = std::min(size, kLongestPass);
  std::array<Bound, kBoundsCapacity> bounds;
  std::size_t found = 0;       // bounds found and not yet used
  std::uint64_t in_token = 0;  // 1 when the byte before the next window is in a token
  Bound resume = 0;            // just past the last group written
  Group values;
  bool any_form = false;  // whether the last group held a token that is not plain
  std::int64_t done = 0;
  for (std::size_t window = 0; window < size && done < limit;) {
    for (std::size_t round = 0; round < kWindowsPerRound && window < size; ++round, window += 64) {
      const std::uint64_t token = ~K::space_bits(text + window);
      const std::uint64_t changes = token ^ (token << 1 | in_token);
      in_token = token >> 63;
      found = static_cast<std::size_t>(
          K::add_bounds(bounds.data() + found, changes, static_cast<Bound>(window)) -
          bounds.data());
    }
    std::size_t used = 0;
    for (; found - used >= kBoundsPerGroup && done < limit; used += kBoundsPerGroup, ++done) {
      const Bound* const group = bounds.data() + used;
      // A group is read as the last one was: plain groups the fastest way, the others in the
      // way that tells the forms apart, as the next one is likely of the same kind.
      unsigned kinds = any_form ? K::template read_group<true>(text, group, values)
                                : K::template read_group<false>(text, group, values);
      if (kinds != swar::kPlain && !any_form)
        kinds = K::template read_group<true>(text, group, values);
      any_form = kinds != swar::kPlain;
      if (kinds == swar::kPlain) {
        // Each token is written as it was read.
        out.write_arranged(arrange(values), [text, group](std::size_t i) {
          return std::string_view(text + group[2 * i], group[2 * i + 1] - group[2 * i]);
        });
      } else {
        // Each value is written anew, once those that the lanes could not hold are read.
        if ((kinds & swar::kUnread) != 0 && !read_long_tokens(text, group, values))
          return {done, resume};
        out.write_values(arrange(values), values,
                         [text, group](std::size_t i) { return text + group[2 * i + 1]; });
      }
      resume = bounds[used + kBoundsPerGroup - 1];
    }
    found -= used;
    std::copy_n(bounds.begin() + static_cast<std::ptrdiff_t>(used), found, bounds.begin());
  }
  return {done, resume};
}

// What the vector kernels share. They read the tokens of a group several at a time, each in a
// 16-byte lane of a register that holds the 16 bytes ending with the token, its last digit in
// the lane's last byte whatever its length, and its bytes marked there from its length. Then
// the x86 kernels' masks with a bit per byte (bit i for byte i, 16 to a lane) tell which tokens
// are plain, which valid and which unread (read_lanes; NEON, which has no instruction that
// gathers such a mask, keeps a running maximum of the digits' values instead), and a ladder of
// multiply-adds gives the values. A token that fills its lane may run on before it, which the
// lane can't tell, so tokens of 16 bytes and more are left to read_long_tokens: zero padding
// that long is rare.

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
// The 16 bytes that end with token `i` of a group. Inlined into the kernels, whose
// instructions include SSE2, which 32-bit x86 may lack.
[[gnu::always_inline, gnu::target("sse2")]] inline __m128i ending(const char* base,
                                                                  const Bound* bounds,
                                                                  std::size_t i) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + bounds[2 * i + 1] - 16));
}
#endif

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
  Mask negative;   // the leading '-' of a negative number
  Mask digits;     // the bytes that must be the digits
  Mask unread;     // any bit set: a token in that lane is not valid, or too long for it
  Mask respelled;  // any bit set: a token in that lane is not plain (a '+', a leading zero)
};

// Reads the lanes' tokens from masks of their bytes: the token's own bytes, and which bytes
// are '-', '+', '0' and not a digit.
template <class Mask>
constexpr LaneTokens<Mask> read_lanes(Mask token, Mask minus, Mask plus, Mask zero,
                                      Mask non_digit) {
  // A bit shifted in from the lane below only clears a first byte at a lane's byte 0, that
  // of a token of 16 bytes or more, which the lanes leave unread.
  constexpr Mask kFirstByte = each_lane<Mask>(0x0001);
  constexpr Mask kLastByte = each_lane<Mask>(0x8000);
  const Mask first = token & ~(token << 1);
  const Mask negative = first & minus;
  const Mask sign = first & (minus | plus);
  const Mask digits = token & ~sign;
  const Mask unread = (digits & non_digit)     // a byte that is not a digit
                      | (~digits & kLastByte)  // no digit at all
                      | (token & kFirstByte);  // 16 bytes or more
  // A '+', or a leading zero: a first digit '0' that is not the last byte, or is the last
  // byte after a '-' ("-0").
  const Mask first_digit = digits & ~(digits << 1);
  const Mask respelled = (sign & plus) | (first_digit & zero & (~kLastByte | negative << 1));
  return {negative, digits, unread, respelled};
}

}  // namespace vrel::plain
