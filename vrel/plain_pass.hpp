// The fast path's one shape, which every kernel fills in: bounds of tokens found 64 bytes at a
// time from a bitmap of the white space, then groups read from those bounds. A kernel is a
// type with three static functions:
//
//   std::uint64_t space_bits(const char* p);
//     bit i set when p[i], of the 64 bytes at p, is white space;
//   Bound* add_bounds(Bound* out, std::uint64_t changes, Bound window);
//     writes `window` plus the offset of each set bit of `changes` from `out` on, and returns
//     the end of what it wrote; it may write up to 16 more;
//   bool read_group(const char* base, const Bound* bounds, Group& values);
//     reads the values of the nine tokens whose starts and ends, from `base`, are `bounds`;
//     false when one of them is not plain (see arrange_plain_groups).
//
// A kernel's file instantiates the pass inside functions compiled for its instructions; the
// pass is always inlined there, so every piece of it gets them.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "lines.hpp"
#include "plain.hpp"
#include "swar.hpp"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace vrel::plain {

// Bounds are offsets from where the pass began, a token's start and its end (the byte after
// it) in turn.
using Bound = std::uint32_t;
inline constexpr std::size_t kBoundsPerGroup = 2 * kGroupSize;
// Bounds are found for this many windows of 64 bytes at a time: enough to amortize the
// pause to read groups, few enough that a pass that stops at its first group (one that is not
// plain) wastes little.
inline constexpr std::size_t kWindowsPerRound = 8;
// Bounds left over from a round, those of a round, and the 16 that add_bounds may write past
// the last.
inline constexpr std::size_t kBoundsCapacity = kBoundsPerGroup + kWindowsPerRound * 64 + 16;
// A pass looks no further than offsets can say.
inline constexpr std::size_t kLongestPass = std::size_t{1} << 31;

// The entry points of one kernel, each its pass compiled for the kernel's instructions.
struct Pass {
  PlainRun (*arrange_plain_groups)(const char* text, std::size_t size, std::int64_t limit,
                                   LineWriter& out);
  std::uint64_t (*count_tokens)(const char* text, std::size_t size, bool in_token);
  const char* (*nth_token)(const char* text, std::size_t size, bool in_token, std::uint64_t n);
};

extern const Pass kPortable;  // plain.cpp
extern const Pass kAvx2;      // plain_avx2.cpp, on x86-64
extern const Pass kAvx512;    // plain_avx512.cpp, on x86-64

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

template <class K>
[[gnu::always_inline]] inline PlainRun arrange_plain_groups(const char* text, std::size_t size,
                                                            std::int64_t limit, LineWriter& out) {
  size = std::min(size, kLongestPass);
  std::array<Bound, kBoundsCapacity> bounds;
  std::size_t found = 0;       // bounds found and not yet used
  std::uint64_t in_token = 0;  // 1 when the byte before the next window is in a token
  Bound resume = 0;            // just past the last group written
  Group values;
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
      if (!K::read_group(text, group, values)) return {done, resume};
      out.write_arranged(arrange(values), [text, group](std::size_t i) {
        return std::string_view(text + group[2 * i], group[2 * i + 1] - group[2 * i]);
      });
      resume = bounds[used + kBoundsPerGroup - 1];
    }
    found -= used;
    std::copy_n(bounds.begin() + static_cast<std::ptrdiff_t>(used), found, bounds.begin());
  }
  return {done, resume};
}

// What the vector kernels share. They read the tokens of a group several at a time, each in a
// 16-byte lane of a register that holds the 16 bytes ending with the token, its last digit in
// the lane's last byte whatever its length. Then masks with a bit per byte (bit i for byte i,
// 16 to a lane) tell which tokens are plain, and a ladder of multiply-adds gives the values.

// 16 bytes from here mark the last `length` bytes of a lane, all 16 for 16 and more.
inline const char* lane_of_last(Bound length) {
  static constexpr auto kMarks = [] {
    std::array<char, 32> marks{};
    for (std::size_t i = 16; i < marks.size(); ++i)
      marks[i] = '\xFF';
    return marks;
  }();
  return kMarks.data() + std::min<Bound>(length, 16);
}

#if defined(__x86_64__) || defined(_M_X64)
// The 16 bytes that end with token `i` of a group, and the marks of its bytes among them.
inline __m128i ending(const char* base, const Bound* bounds, std::size_t i) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + bounds[2 * i + 1] - 16));
}
inline __m128i marks(const Bound* bounds, std::size_t i) {
  return _mm_loadu_si128(
      reinterpret_cast<const __m128i*>(lane_of_last(bounds[2 * i + 1] - bounds[2 * i])));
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
  Mask sign;    // the leading '-' of a negative number
  Mask digits;  // the bytes that must be the digits
  Mask faults;  // any bit set: a token in that lane is not plain
};

// Reads the lanes' tokens from masks of their bytes: the token's own bytes, and which bytes
// are '-', '0' and not a digit.
template <class Mask>
constexpr LaneTokens<Mask> read_lanes(Mask token, Mask minus, Mask zero, Mask non_digit) {
  // A bit shifted in from the lane below only clears a first byte at a lane's byte 0, that
  // of a token of 16 bytes or more, which has more than ten digits if it is a number at all.
  const Mask first = token & ~(token << 1);
  const Mask sign = first & minus;
  const Mask digits = token & ~sign;
  const Mask first_digit = digits & ~(digits << 1);
  constexpr Mask kEleventhDigit = each_lane<Mask>(0x003F);  // or any before it
  constexpr Mask kLastByte = each_lane<Mask>(0x8000);
  const Mask faults = (digits & non_digit)         // a byte that is not a digit
                      | (digits & kEleventhDigit)  // more than ten digits
                      | (~digits & kLastByte)      // no digit at all
                      // A leading zero: a first digit '0' that is not the last byte, or is
                      // the last byte after a sign ("-0").
                      | (first_digit & zero & (~kLastByte | sign << 1));
  return {sign, digits, faults};
}

}  // namespace vrel::plain
