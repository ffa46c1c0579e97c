// The fast path's one shape, which every kernel fills in: bounds of tokens found 64 bytes at a
// time from a bitmap of the white space, then groups read from those bounds. A kernel is a
// type with four static functions:
//
//   std::uint64_t space_bits(const char* p);
//     bit i set when p[i], of the 64 bytes at p, is white space;
//   std::uint64_t sign_bits(const char* p);
//     bit i set when p[i], of the 64 bytes at p, is '+' or '-';
//   Bound* add_bounds(Bound* out, std::uint64_t changes, Bound window);
//     writes `window` plus the offset of each set bit of `changes` from `out` on, and returns
//     the end of what it wrote; it may write up to 32 more;
//   template <Forms kForms>
//   unsigned read_group(const char* base, const Bound* bounds, Group& values);
//     reads the values of the nine tokens whose starts and ends, from `base`, are `bounds`,
//     each an optional sign and digits, and returns what it found in them, swar::TokenKind's
//     bits combined, as `kForms` says (see Forms).
//
// Tokens of 16 bytes and more are read by read_long_token, alone, their neighbours keeping the
// values that the kernel gave them. Values not parted by white space ("5-3", which is 5 and
// -3) are bounded apart, once a group needs it, from the signs within tokens, and the group is
// read again.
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

// How a kernel reads a group: a group is read as the last one needed, as the next one is likely
// of the same kind, so that each kind costs only what it needs.
enum class Forms {
  // Plain groups, the fastest way: kUnread for any group that is not plain.
  plain,
  // Tokens of every form told apart: kPlus for valid tokens that are plain after a leading
  // '+' (or kRespelled, where telling them apart costs a kernel more than it saves),
  // kRespelled for other valid tokens that are not plain, kUnread for any that is not an
  // integer in the 32-bit range, or that has 16 bytes or more.
  any,
  // As `any`, but tokens of 16 bytes and more are left to read_long_token, their values
  // unset: kLong for them, and kUnread only for a shorter token that is not valid. (A kernel
  // whose reads cost the same either way may do this for `any` too.)
  long_tokens,
};

// Bounds are offsets from where the pass began, a token's start and its end (the byte after
// it) in turn.
using Bound = std::uint32_t;
inline constexpr std::size_t kBoundsPerGroup = 2 * kGroupSize;
// Bounds are found for this many windows of 64 bytes at a time: enough to amortize the
// pause to read groups, few enough that a pass that stops at its first group (one it can't
// take) wastes little.
inline constexpr std::size_t kWindowsPerRound = 8;
// Bounds left over from a round, those of a round (each byte of a window can hold a bound, and
// a sign within a token two), and the 32 that add_bounds may write past the last.
inline constexpr std::size_t kBoundsCapacity = kBoundsPerGroup + kWindowsPerRound * 128 + 32;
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

// The values that start in a stretch, window after window: bit i of each for the byte i of
// the window. A value starts where a token does, or at a sign within a token: in valid input
// such a sign follows a digit, and starts a value of its own ("5-3"); in any other, the count
// is wrong only after a fault, where the groups are not read.
template <class K>
class ValueStarts {
 public:
  ValueStarts(const char* text, std::size_t size, bool in_token)
      : text_(text), size_(size), in_token_(in_token) {}

  bool done() const { return window_ >= size_; }
  std::size_t window() const { return window_; }
  [[gnu::always_inline]] std::uint64_t next() {
    const std::uint64_t token = ~K::space_bits(text_ + window_);
    const std::uint64_t within_token = (token << 1 | in_token_) & ~K::sign_bits(text_ + window_);
    const std::uint64_t starts = token & ~within_token;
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
[[gnu::always_inline]] inline std::uint64_t count_values(const char* text, std::size_t size,
                                                         bool in_token) {
  std::uint64_t values = 0;
  for (ValueStarts<K> starts(text, size, in_token); !starts.done();)
    values += static_cast<std::uint64_t>(swar::count_bits(starts.next()));
  return values;
}

template <class K>
[[gnu::always_inline]] inline const char* nth_value(const char* text, std::size_t size,
                                                    bool in_token, std::uint64_t n) {
  ValueStarts<K> starts(text, size, in_token);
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

// Reads the tokens of 16 bytes and more among the nine whose starts and ends, from `base`, are
// `bounds`, which the kernels leave unread. False when one is not an integer in the 32-bit
// range.
[[gnu::noinline]] inline bool read_long_tokens(const char* base, const Bound* bounds,
                                               Group& values) {
  // Which tokens are long first, without a branch, so that only the walk over them branches.
  unsigned long_tokens = 0;
  for (std::size_t i = 0; i < kGroupSize; ++i)
    long_tokens |= unsigned{bounds[2 * i + 1] - bounds[2 * i] >= 16} << i;
  bool valid = true;
  for (; long_tokens != 0; long_tokens &= long_tokens - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(long_tokens));
    valid &= swar::read_long_token(base + bounds[2 * i], base + bounds[2 * i + 1], values[i]);
  }
  return valid;
}

// Whether a token among the nine whose bounds are `bounds` has 16 bytes or more.
inline bool holds_long_token(const Bound* bounds) {
  bool any = false;
  for (std::size_t i = 0; i < kGroupSize; ++i)
    any |= bounds[2 * i + 1] - bounds[2 * i] >= 16;
  return any;
}

// Writes the group whose bounds are `group` as its tokens were read; with kAfterPlus, a token
// from after its leading '+', if it has one.
template <bool kAfterPlus>
[[gnu::always_inline]] inline void write_tokens(LineWriter& out, const Group& values,
                                                const char* text, const Bound* group) {
  out.write_arranged(arrange(values), [text, group](std::size_t i) {
    const std::size_t skip = kAfterPlus && text[group[2 * i]] == '+';
    return std::string_view(text + group[2 * i] + skip, group[2 * i + 1] - group[2 * i] - skip);
  });
}

// Apart from the pass, whose loop over plain groups a second copy of the writing would cost
// a few instructions a group. Only the x86 vector kernels tell a '+' apart, so on 32-bit x86
// this may take SSE2, which copies a token in two instructions rather than eight.
#if defined(__i386__)
#define PLUS_WRITER_TARGET gnu::noinline, gnu::target("sse2")
#else
#define PLUS_WRITER_TARGET gnu::noinline
#endif
[[PLUS_WRITER_TARGET]] inline void write_tokens_after_plus(LineWriter& out, const Group& values,
                                                           const char* text, const Bound* group) {
  write_tokens<true>(out, values, text, group);
}
#undef PLUS_WRITER_TARGET

// Reads a group as `forms` says.
template <class K>
[[gnu::always_inline]] inline unsigned read_group(Forms forms, const char* base,
                                                  const Bound* bounds, Group& values) {
  // Tests rather than a switch, whose table costs plain groups a few instructions more.
  if (forms == Forms::plain) return K::template read_group<Forms::plain>(base, bounds, values);
  if (forms == Forms::any) return K::template read_group<Forms::any>(base, bounds, values);
  return K::template read_group<Forms::long_tokens>(base, bounds, values);
}

// Writes `window` plus the offset of each set bit of `changes`, and of each of `splits`
// twice, in order: bounds where values are not parted by white space ("5-3"), each such sign
// ending one value and starting the next. A bit at a time, but only windows that hold such
// values take it.
inline Bound* add_split_bounds(Bound* out, std::uint64_t changes, std::uint64_t splits,
                               Bound window) {
  for (std::uint64_t all = changes | splits; all != 0; all &= all - 1) {
    const int at = std::countr_zero(all);
    out[0] = out[1] = window + static_cast<Bound>(at);
    out += 1 + (splits >> at & 1);
  }
  return out;
}

// What a pass did, and whether it stopped at a group that may hold values not parted by white
// space, which a pass that finds values within tokens would read.
struct PassRun {
  FastRun run;
  bool split_values;
};

// Writes up to `limit` groups from the `size` bytes at `text`, as arrange_groups does; values
// within a token are found only with `split_values`, as the signs it takes cost the windows
// of the other inputs a few instructions each.
template <class K>
[[gnu::always_inline]] inline PassRun arrange_pass(const char* text, std::size_t size,
                                                   std::int64_t limit, LineWriter& out,
                                                   bool split_values) {
  size = std::min(size, kLongestPass);
  std::array<Bound, kBoundsCapacity> bounds;
  std::size_t found = 0;       // bounds found and not yet used
  std::uint64_t in_token = 0;  // 1 when the byte before the next window is in a token
  Bound resume = 0;            // just past the last group written
  Group values;
  Forms forms = Forms::plain;  // what the last group needed
  std::int64_t done = 0;
  for (std::size_t window = 0; window < size && done < limit;) {
    for (std::size_t round = 0; round < kWindowsPerRound && window < size; ++round, window += 64) {
      const std::uint64_t token = ~K::space_bits(text + window);
      const std::uint64_t after_token = token << 1 | in_token;
      const std::uint64_t changes = token ^ after_token;
      in_token = token >> 63;
      // Signs within tokens: in valid input each follows a digit and starts a value; in any
      // other, a value that is not valid ends or starts there, which the kernel finds.
      const std::uint64_t splits =
          split_values ? K::sign_bits(text + window) & token & after_token : 0;
      Bound* const end =
          splits == 0 ? K::add_bounds(bounds.data() + found, changes, static_cast<Bound>(window))
                      : add_split_bounds(bounds.data() + found, changes, splits,
                                         static_cast<Bound>(window));
      found = static_cast<std::size_t>(end - bounds.data());
    }
    std::size_t used = 0;
    while (found - used >= kBoundsPerGroup && done < limit) {
      const Bound* const group = bounds.data() + used;
      // A group is read as the last one needed, and again as this one needs if that was
      // not enough.
      const unsigned kinds = read_group<K>(forms, text, group, values);
      if (kinds == swar::kPlain) {
        forms = Forms::plain;
        write_tokens<false>(out, values, text, group);
      } else if (kinds == swar::kPlus) {
        // Plain tokens, some after a '+', which is left out.
        forms = Forms::any;
        write_tokens_after_plus(out, values, text, group);
      } else if (forms == Forms::plain) {
        forms = Forms::any;
        continue;
      } else {
        if ((kinds & (swar::kUnread | swar::kLong)) == 0) [[likely]] {
          forms = Forms::any;
        } else {
          // A token the kernel did not read may be a long one, which is read alone: the group
          // is read again in the way that leaves such tokens out if it was not.
          if ((kinds & swar::kLong) == 0 && forms != Forms::long_tokens &&
              holds_long_token(group)) {
            forms = Forms::long_tokens;
            continue;
          }
          // A token that still can't be read holds a fault, which the reference scanner
          // tells, or, unless they were found, values not parted by white space.
          if ((kinds & swar::kUnread) != 0 ||
              ((kinds & swar::kLong) != 0 && !read_long_tokens(text, group, values)))
            return {{done, resume}, !split_values};
          forms = Forms::long_tokens;
        }
        // Each value is written anew.
        out.write_values(arrange(values), values,
                         [text, group](std::size_t i) { return text + group[2 * i + 1]; });
      }
      resume = group[kBoundsPerGroup - 1];
      used += kBoundsPerGroup;
      ++done;
    }
    found -= used;
    std::copy_n(bounds.begin() + static_cast<std::ptrdiff_t>(used), found, bounds.begin());
  }
  return {{done, resume}, false};
}

template <class K>
[[gnu::always_inline]] inline FastRun arrange_groups(const char* text, std::size_t size,
                                                     std::int64_t limit, LineWriter& out) {
  // A stretch is read without looking for values within tokens until a group needs it; then
  // again from that group on, finding them. One call of the pass, which is inlined, so that its
  // code is there once.
  FastRun done{0, 0};
  bool split_values = false;
  for (;;) {
    const PassRun pass =
        arrange_pass<K>(text + done.end, size - done.end, limit - done.groups, out, split_values);
    done = {done.groups + pass.run.groups, done.end + pass.run.end};
    if (!pass.split_values) return done;
    split_values = true;
  }
}

// The entry points of a kernel whose instructions its build always has (the AVX kernels,
// chosen at run time, name theirs on entry points of their own).
template <class K>
constexpr Pass pass_of() {
  return {arrange_groups<K>, count_values<K>, nth_value<K>};
}

// What the vector kernels share. They read the tokens of a group several at a time, each in a
// 16-byte lane of a register that holds the 16 bytes ending with the token, its last digit in
// the lane's last byte whatever its length, and its bytes marked there from its length. Then
// the x86 kernels' masks with a bit per byte (bit i for byte i, 16 to a lane) tell which tokens
// are plain, which valid and which long (read_lanes; NEON, which has no instruction that
// gathers such a mask, keeps a running maximum of the digits' values instead), and a ladder of
// multiply-adds gives the values. A token that fills its lane may run on before it, which the
// lane can't tell, so tokens of 16 bytes and more are left to read_long_token.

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
  Mask negative;     // the leading '-' of a negative number
  Mask digits;       // the bytes that must be the digits (none in a long token's lane, with
                     // Forms::long_tokens)
  Mask unread;       // any bit set: a token in that lane is not valid, or too long for it
  Mask respelled;    // any bit set: a token in that lane has a leading zero
  Mask plus;         // the leading '+' of a token
  Mask long_tokens;  // with Forms::long_tokens, the first bit of each long token's lane
};

// Reads the lanes' tokens from masks of their bytes: the token's own bytes, and which bytes
// are '-', '+', '0' and not a digit. With Forms::long_tokens, the lanes of tokens of 16 bytes
// or more are left out of the other masks, as read_long_token reads those tokens; otherwise
// such a token is unread.
template <Forms kForms, class Mask>
constexpr LaneTokens<Mask> read_lanes(Mask token, Mask minus, Mask plus, Mask zero,
                                      Mask non_digit) {
  // A bit shifted in from the lane below only clears a first byte at a lane's byte 0, that
  // of a token of 16 bytes or more.
  constexpr Mask kFirstByte = each_lane<Mask>(0x0001);
  constexpr Mask kLastByte = each_lane<Mask>(0x8000);
  constexpr bool kLong = kForms == Forms::long_tokens;
  const Mask long_tokens = token & kFirstByte;
  const Mask short_lanes = kLong ? ~(long_tokens * 0xFFFF) : ~Mask{0};
  const Mask first = token & ~(token << 1);
  const Mask negative = first & minus;
  const Mask sign = first & (minus | plus);
  const Mask digits = token & ~sign & short_lanes;
  const Mask unread = (digits & non_digit)                   // a byte that is not a digit
                      | (~digits & kLastByte & short_lanes)  // no digit at all
                      | (kLong ? 0 : long_tokens);           // 16 bytes or more
  // A leading zero: a first digit '0' that is not the last byte, or is the last byte after a
  // '-' ("-0").
  const Mask first_digit = digits & ~(digits << 1);
  const Mask respelled = first_digit & zero & (~kLastByte | negative << 1);
  return {negative, digits, unread, respelled, sign & plus, kLong ? long_tokens : 0};
}

// What a kernel's lanes find in a group, gathered over its reads of a few tokens at a time.
template <class Mask>
struct GroupKinds {
  Mask unread = 0;
  Mask respelled = 0;
  Mask plus = 0;
  Mask long_tokens = 0;

  // Adds what read_lanes found, and the lanes whose values are out of range for their sign.
  template <Forms kForms>
  void add(const LaneTokens<Mask>& lanes, Mask too_large) {
    if constexpr (kForms == Forms::plain) {
      unread |= lanes.unread | lanes.respelled | lanes.plus | too_large;
    } else {
      unread |= lanes.unread | too_large;
      respelled |= lanes.respelled;
      plus |= lanes.plus;
      long_tokens |= lanes.long_tokens;
    }
  }

  // As swar::TokenKind's bits.
  unsigned kinds() const {
    return (unread != 0 ? swar::kUnread : 0u) | (respelled != 0 ? swar::kRespelled : 0u) |
           (plus != 0 ? swar::kPlus : 0u) | (long_tokens != 0 ? swar::kLong : 0u);
  }
};

}  // namespace vrel::plain
