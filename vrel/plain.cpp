#include "plain.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "swar.hpp"

namespace vrel {

namespace {

// The fast path finds the bounds of the tokens first, 64 bytes at a time from a bitmap of the
// white space, and only then reads the groups they make, so that no step waits on a branch
// that depends on the text. Bounds are offsets from where the pass began, a token's start and
// its end (the byte after it) in turn.
using Bound = std::uint32_t;
constexpr std::size_t kBoundsPerGroup = 2 * kGroupSize;
// Bounds are found for this many windows of 64 bytes at a time: enough to amortize the
// pause to read groups, few enough that a pass that stops at its first group (one that is not
// plain) wastes little.
constexpr std::size_t kWindowsPerRound = 8;
// Bounds left over from a round, those of a round, and the eight that add_bounds may write
// past the last.
constexpr std::size_t kBoundsCapacity = kBoundsPerGroup + kWindowsPerRound * 64 + 8;
// A pass looks no further than offsets can say.
constexpr std::size_t kLongestPass = std::size_t{1} << 31;

// Writes the offsets of the set bits of `changes`, a window's bounds, from `window`, and
// returns the end of what it wrote. Eight at a time, whatever the count: the loop runs as
// often for most windows, so its branch is rarely mispredicted.
Bound* add_bounds(Bound* out, std::uint64_t changes, Bound window) {
  Bound* const end = out + swar::count_bits(changes);
  do {
    for (int i = 0; i < 8; ++i) {
      *out++ = window + static_cast<Bound>(std::countr_zero(changes));
      changes &= changes - 1;
    }
  } while (changes != 0);
  return end;
}

// Reads the group whose tokens' bounds are `bounds`. Returns false when one of its tokens is
// not plain.
bool read_group_fast(const char* base, const Bound* bounds, ReadGroup& group) {
  bool plain = true;
  for (std::size_t i = 0; i < kGroupSize; ++i) {
    const char* token = base + bounds[2 * i];
    const Bound length = bounds[2 * i + 1] - bounds[2 * i];
    plain &= swar::parse_plain_int(token, length, group.values[i]);
    group.text[i] = token;
    group.length[i] = static_cast<std::uint8_t>(length);
  }
  return plain;
}

// The first bytes of a stretch that lie within a window, as a mask of the window's bits.
constexpr std::uint64_t within(std::size_t window, std::size_t size) {
  return size - window >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (size - window)) - 1;
}

// The tokens that start in a stretch, window after window: bit i of each for the byte i of
// the window.
class TokenStarts {
 public:
  TokenStarts(const char* text, std::size_t size, bool in_token)
      : text_(text), size_(size), in_token_(in_token) {}

  bool done() const { return window_ >= size_; }
  std::size_t window() const { return window_; }
  std::uint64_t next() {
    const std::uint64_t token = ~swar::space_bits(text_ + window_);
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

}  // namespace

std::uint64_t count_tokens(const char* text, std::size_t size, bool in_token) {
  std::uint64_t tokens = 0;
  for (TokenStarts starts(text, size, in_token); !starts.done();)
    tokens += static_cast<std::uint64_t>(swar::count_bits(starts.next()));
  return tokens;
}

const char* nth_token(const char* text, std::size_t size, bool in_token, std::uint64_t n) {
  TokenStarts starts(text, size, in_token);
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

PlainRun arrange_plain_groups(const char* text, std::size_t size, std::int64_t limit,
                              LineWriter& out) {
  size = std::min(size, kLongestPass);
  std::array<Bound, kBoundsCapacity> bounds;
  std::size_t found = 0;       // bounds found and not yet used
  std::uint64_t in_token = 0;  // 1 when the byte before the next window is in a token
  Bound resume = 0;            // just past the last group written
  ReadGroup group;
  std::int64_t done = 0;
  for (std::size_t window = 0; window < size && done < limit;) {
    for (std::size_t round = 0; round < kWindowsPerRound && window < size; ++round, window += 64) {
      const std::uint64_t token = ~swar::space_bits(text + window);
      const std::uint64_t changes = token ^ (token << 1 | in_token);
      in_token = token >> 63;
      found = static_cast<std::size_t>(
          add_bounds(bounds.data() + found, changes, static_cast<Bound>(window)) - bounds.data());
    }
    std::size_t used = 0;
    for (; found - used >= kBoundsPerGroup && done < limit; used += kBoundsPerGroup, ++done) {
      if (!read_group_fast(text, bounds.data() + used, group)) return {done, resume};
      out.write(group);
      resume = bounds[used + kBoundsPerGroup - 1];
    }
    found -= used;
    std::copy_n(bounds.begin() + static_cast<std::ptrdiff_t>(used), found, bounds.begin());
  }
  return {done, resume};
}

}  // namespace vrel
