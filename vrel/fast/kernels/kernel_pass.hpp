// The fast path's one shape, which every kernel fills in: bounds of tokens found 64 bytes at a
// time from a bitmap of the white space, then groups read from those bounds. A kernel is a type
// with the static functions that PassKernel names, and a file, kernel_NAME.cpp, that defines its
// entry with VREL_DEFINE_KERNEL (see kernel.hpp for the list of kernels).
//
// Tokens of 16 bytes and more are read by read_long_token, alone, their neighbours keeping the
// values that the kernel gave them. Values not parted by white space ("5-3", which is 5 and
// -3) are bounded apart, once a group needs it, from the signs within tokens, and the group is
// read again.
//
// The pass is always inlined into the entry points that VREL_DEFINE_KERNEL defines, which are
// compiled for the kernel's instructions, so every piece of it gets them.
//
// The vector kernels read the tokens of a group several at a time, each in a 16-byte lane of a
// register that holds the 16 bytes ending with the token, its last digit in the lane's last
// byte whatever its length, and its bytes marked there from its length. Then the x86 kernels'
// masks with a bit per byte tell which tokens are canonical, which valid and which long
// (kernel_x86.hpp; NEON, which has no instruction that gathers such a mask, keeps a running
// maximum of the digits' values instead), and a ladder of multiply-adds gives the values. A
// token that fills its lane may run on before it, which the lane can't tell, so tokens of 16
// bytes and more are left to read_long_token.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "base/group.hpp"
#include "base/lines.hpp"
#include "fast/kernels/entry.hpp"
#include "fast/kernels/swar.hpp"

namespace vrel::fast {

// How much of a group's tokens a kernel's read_group tells apart. A pass reads each group in
// the mode that the last one needed, as the next one is likely of the same kind, so that each
// kind costs only what it needs.
enum class ReadMode {
  // Canonical groups alone, the fastest way: swar::kRejected for any group that is not.
  canonical_only,
  // Tokens of every form told apart: kPlusCanonical for valid tokens that are canonical after a
  // leading '+' (or kRespelled, where telling them apart costs a kernel more than it saves),
  // kRespelled for other valid tokens that are not canonical, kRejected for any that is not an
  // integer in the 32-bit range, or that has 16 bytes or more.
  every_form,
  // As every_form, but tokens of 16 bytes and more are left to read_long_token, their values
  // unset: kLong for them, and kRejected only for a shorter token that is not valid. (A kernel
  // whose reads cost the same either way may do this for every_form too.)
  long_apart,
};

// Bounds are offsets from where the pass began, a token's start and its end (the byte after
// it) in turn.
using Bound = std::uint32_t;
inline constexpr std::size_t kBoundsPerGroup = 2 * kGroupSize;

// What a kernel is: a classifier of bytes, which finds where tokens start and end,
//   space_bits(p): bit i set when p[i], of the 64 bytes at p, is white space;
//   sign_bits(p): bit i set when p[i], of the 64 bytes at p, is '+' or '-';
//   add_bounds(out, changes, window): writes `window` plus the offset of each set bit of
//     `changes` from `out` on, and returns the end of what it wrote; it may write up to 32 more;
template <class K>
concept ByteClassifier = requires(const char* p, Bound* out, std::uint64_t changes, Bound window) {
  { K::space_bits(p) } -> std::same_as<std::uint64_t>;
  { K::sign_bits(p) } -> std::same_as<std::uint64_t>;
  { K::add_bounds(out, changes, window) } -> std::same_as<Bound*>;
};
// and a reader of tokens, which takes a group's values from their bounds,
//   read_group<mode>(base, bounds, values): reads the values of the nine tokens whose starts
//     and ends, from `base`, are `bounds`, each an optional sign and digits, and returns what it
//     found in them, swar::TokenKind's bits combined, as `mode` says;
template <class K>
concept TokenReader = requires(const char* base, const Bound* bounds, Group& values) {
  {
    K::template read_group<ReadMode::canonical_only>(base, bounds, values)
    } -> std::same_as<unsigned>;
  { K::template read_group<ReadMode::every_form>(base, bounds, values) } -> std::same_as<unsigned>;
  { K::template read_group<ReadMode::long_apart>(base, bounds, values) } -> std::same_as<unsigned>;
};
// and it may have
//   arrange(values): the group's output order, as base/group.hpp's arrange gives it.
template <class K>
concept PassKernel = ByteClassifier<K> && TokenReader<K>;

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
      *out++ = window + static_cast<Bound>(swar::lowest_bit(changes));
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
template <ByteClassifier K>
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

template <ByteClassifier K>
[[gnu::always_inline]] inline std::uint64_t count_values(const char* text, std::size_t size,
                                                         bool in_token) {
  std::uint64_t values = 0;
  for (ValueStarts<K> starts(text, size, in_token); !starts.done();)
    values += static_cast<std::uint64_t>(swar::count_bits(starts.next()));
  return values;
}

template <ByteClassifier K>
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
      return text + window + swar::lowest_bit(bits);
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

// A group's output order: a kernel's own arrange, where it has one, is faster.
template <PassKernel K>
[[gnu::always_inline]] inline Order order_by(const Group& values) {
  if constexpr (requires { K::arrange(values); })
    return K::arrange(values);
  else
    return arrange(values);
}

// Writes the group whose bounds are `group` as its tokens were read; with kAfterPlus, a token
// from after its leading '+', if it has one.
template <PassKernel K, bool kAfterPlus>
[[gnu::always_inline]] inline void write_tokens(LineWriter& out, const Group& values,
                                                const char* text, const Bound* group) {
  out.write_arranged(order_by<K>(values), [text, group](std::size_t i) {
    const std::size_t skip = kAfterPlus && text[group[2 * i]] == '+';
    return std::string_view(text + group[2 * i] + skip, group[2 * i + 1] - group[2 * i] - skip);
  });
}

// Apart from the pass, whose loop over canonical groups a second copy of the writing would cost
// a few instructions a group. Only the x86 vector kernels tell a '+' apart, so on 32-bit x86
// this may take SSE2, which copies a token in two instructions rather than eight.
#if defined(__i386__)
#define PLUS_WRITER_TARGET gnu::noinline, gnu::target("sse2")
#else
#define PLUS_WRITER_TARGET gnu::noinline
#endif
template <PassKernel K>
[[PLUS_WRITER_TARGET]] void write_tokens_after_plus(LineWriter& out, const Group& values,
                                                    const char* text, const Bound* group) {
  write_tokens<K, true>(out, values, text, group);
}
#undef PLUS_WRITER_TARGET

// Reads a group as `mode` says.
template <TokenReader K>
[[gnu::always_inline]] inline unsigned read_group(ReadMode mode, const char* base,
                                                  const Bound* bounds, Group& values) {
  // Tests rather than a switch, whose table costs canonical groups a few instructions more.
  if (mode == ReadMode::canonical_only)
    return K::template read_group<ReadMode::canonical_only>(base, bounds, values);
  if (mode == ReadMode::every_form)
    return K::template read_group<ReadMode::every_form>(base, bounds, values);
  return K::template read_group<ReadMode::long_apart>(base, bounds, values);
}

// Writes `window` plus the offset of each set bit of `changes`, and of each of `splits`
// twice, in order: bounds where values are not parted by white space ("5-3"), each such sign
// ending one value and starting the next. A bit at a time, but only windows that hold such
// values take it.
inline Bound* add_split_bounds(Bound* out, std::uint64_t changes, std::uint64_t splits,
                               Bound window) {
  for (std::uint64_t all = changes | splits; all != 0; all &= all - 1) {
    const int at = swar::lowest_bit(all);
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

// Where a pass has come to in finding bounds: the next window, and whether the byte before it
// is in a token.
struct BoundsScan {
  std::size_t window = 0;
  std::uint64_t in_token = 0;  // 1 or 0
};

// Writes from `out` on the bounds in the next kWindowsPerRound windows of the `size` bytes at
// `text` (fewer where they end), with those of values within tokens where `split_values`;
// returns the end of what it wrote.
template <ByteClassifier K>
[[gnu::always_inline]] inline Bound* find_bounds(const char* text, std::size_t size,
                                                 BoundsScan& scan, bool split_values, Bound* out) {
  for (std::size_t round = 0; round < kWindowsPerRound && scan.window < size;
       ++round, scan.window += 64) {
    const std::uint64_t token = ~K::space_bits(text + scan.window);
    const std::uint64_t after_token = token << 1 | scan.in_token;
    const std::uint64_t changes = token ^ after_token;
    scan.in_token = token >> 63;
    // Signs within tokens: in valid input each follows a digit and starts a value; in any
    // other, a value that is not valid ends or starts there, which the kernel finds.
    const std::uint64_t splits =
        split_values ? K::sign_bits(text + scan.window) & token & after_token : 0;
    const auto window = static_cast<Bound>(scan.window);
    out = splits == 0 ? K::add_bounds(out, changes, window)
                      : add_split_bounds(out, changes, splits, window);
  }
  return out;
}

// Reads the group whose bounds start at `group` and writes its line; returns false where it
// can't be read: a fault, or values within tokens where they were not looked for. It is read as
// `mode` says, the mode the last group needed, as the next one is likely of the same kind; where
// that is not enough, again in a mode that tells more apart, which `mode` is left at.
template <PassKernel K>
[[gnu::always_inline]] inline bool take_group(const char* text, const Bound* group, ReadMode& mode,
                                              Group& values, LineWriter& out) {
  for (;;) {
    const unsigned kinds = read_group<K>(mode, text, group, values);
    if (kinds == swar::kCanonical) {
      mode = ReadMode::canonical_only;
      write_tokens<K, false>(out, values, text, group);
      return true;
    }
    if (kinds == swar::kPlusCanonical) {
      // Canonical tokens, some after a '+', which is left out.
      mode = ReadMode::every_form;
      write_tokens_after_plus<K>(out, values, text, group);
      return true;
    }
    if (mode == ReadMode::canonical_only) {
      mode = ReadMode::every_form;
      continue;
    }
    if ((kinds & (swar::kRejected | swar::kLong)) == 0) [[likely]] {
      mode = ReadMode::every_form;
    } else {
      // A token the kernel did not read may be a long one, which is read alone: the group is
      // read again in the way that leaves such tokens out if it was not.
      if ((kinds & swar::kLong) == 0 && mode != ReadMode::long_apart && holds_long_token(group)) {
        mode = ReadMode::long_apart;
        continue;
      }
      // A token that still can't be read holds a fault, which the reference scanner tells, or
      // values not parted by white space.
      if ((kinds & swar::kRejected) != 0 ||
          ((kinds & swar::kLong) != 0 && !read_long_tokens(text, group, values)))
        return false;
      mode = ReadMode::long_apart;
    }
    // Each value is written anew.
    out.write_values(order_by<K>(values), values,
                     [text, group](std::size_t i) { return text + group[2 * i + 1]; });
    return true;
  }
}

// Writes up to `limit` groups from the `size` bytes at `text`, as arrange_groups does: the
// bounds of a round of windows, then the groups they hold, in turn. Values within a token are
// found only with `split_values`, as the signs it takes cost the windows of the other inputs a
// few instructions each.
template <PassKernel K>
[[gnu::always_inline]] inline PassRun arrange_pass(const char* text, std::size_t size,
                                                   std::int64_t limit, LineWriter& out,
                                                   bool split_values) {
  size = std::min(size, kLongestPass);
  std::array<Bound, kBoundsCapacity> bounds;
  std::size_t found = 0;  // bounds found and not yet used
  BoundsScan scan;
  Bound resume = 0;  // just past the last group written
  Group values;
  ReadMode mode = ReadMode::canonical_only;  // what the last group needed
  std::int64_t done = 0;
  while (scan.window < size && done < limit) {
    found = static_cast<std::size_t>(
        find_bounds<K>(text, size, scan, split_values, bounds.data() + found) - bounds.data());
    std::size_t used = 0;
    while (found - used >= kBoundsPerGroup && done < limit) {
      const Bound* const group = bounds.data() + used;
      // Unless the values within tokens were found, a group that can't be read may hold them.
      if (!take_group<K>(text, group, mode, values, out)) return {{done, resume}, !split_values};
      resume = group[kBoundsPerGroup - 1];
      used += kBoundsPerGroup;
      ++done;
    }
    found -= used;
    std::copy_n(bounds.begin() + static_cast<std::ptrdiff_t>(used), found, bounds.begin());
  }
  return {{done, resume}, false};
}

template <PassKernel K>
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

// The probe of a kernel whose instructions every processor of its build has.
inline bool every_processor() {
  return true;
}

// Defines the entry of the kernel named `name` in kernel.hpp's list, `name##_kernel`: the pass
// on the kernel type `K`, in entry points that carry the attributes that follow it (the target
// of the kernel's instructions, for one chosen at run time), which the pass, always inlined
// there, takes on. `has_instructions` says whether this processor runs it, `speed` ranks it
// among the kernels that do (see KernelEntry).
#define VREL_DEFINE_KERNEL(name, K, has_instructions, speed, ...)                              \
  static_assert(PassKernel<K>);                                                                \
  [[__VA_ARGS__]] static FastRun name##_arrange_groups(const char* text, std::size_t size,     \
                                                       std::int64_t limit, LineWriter& out) {  \
    return arrange_groups<K>(text, size, limit, out);                                          \
  }                                                                                            \
  [[__VA_ARGS__]] static std::uint64_t name##_count_values(const char* text, std::size_t size, \
                                                           bool in_token) {                    \
    return count_values<K>(text, size, in_token);                                              \
  }                                                                                            \
  [[__VA_ARGS__]] static const char* name##_nth_value(const char* text, std::size_t size,      \
                                                      bool in_token, std::uint64_t n) {        \
    return nth_value<K>(text, size, in_token, n);                                              \
  }                                                                                            \
  static constexpr Pass name##_pass = {name##_arrange_groups, name##_count_values,             \
                                       name##_nth_value};                                      \
  extern const KernelEntry name##_kernel = {&name##_pass, has_instructions, speed}

// The offsets of the set bits of each byte, in order, and how many there are: the kernels that
// write bounds a byte of a mask at a time look them up (the table of set-bit indices of
// simdjson's bit indexing, by Geoff Langdale and Daniel Lemire, in "Parsing Gigabytes of JSON
// per Second", 2019, a byte rather than a word at a time).
template <class Offset>
struct SetBits {
  std::array<std::array<Offset, 8>, 256> offsets{};
  std::array<std::uint8_t, 256> counts{};
};
template <class Offset>
inline constexpr SetBits<Offset> kSetBits = [] {
  SetBits<Offset> table;
  for (std::size_t bits = 0; bits < 256; ++bits) {
    std::size_t n = 0;
    for (std::size_t bit = 0; bit < 8; ++bit)
      if ((bits >> bit & 1) != 0) table.offsets[bits][n++] = static_cast<Offset>(bit);
    table.counts[bits] = static_cast<std::uint8_t>(n);
  }
  return table;
}();

}  // namespace vrel::fast
