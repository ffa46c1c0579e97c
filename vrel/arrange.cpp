#include "arrange.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

#include "lines.hpp"
#include "scan.hpp"
#include "swar.hpp"

namespace vrel {

Order arrange(const Group& group) {
  // Every candidate is stored and only the kept ones move the end on, so there is no branch
  // to mispredict; the spare slot takes the last candidate of the second pass if it is not kept.
  std::array<std::uint8_t, kGroupSize + 1> order;
  std::size_t end = 0;
  for (std::size_t i = kGroupSize - 1; i >= 1; --i) {
    order[end] = static_cast<std::uint8_t>(i);
    end += group[i] < group[0];
  }
  order[end++] = 0;
  for (std::size_t i = 1; i < kGroupSize; ++i) {
    order[end] = static_cast<std::uint8_t>(i);
    end += group[i] >= group[0];
  }
  Order result;
  std::memcpy(result.data(), order.data(), kGroupSize);
  return result;
}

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
  Bound* const end = out + std::popcount(changes);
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

// Writes up to `limit` plain groups from the reader's block and returns how many, the reader
// moved past them; stops early at a group that is not plain or runs past the block. Relies on
// the reader's padding after the block, which holds no white space, so a token that runs to
// the end of the block never ends there.
std::int64_t arrange_plain_groups(Reader& in, LineWriter& out, std::int64_t limit) {
  const char* const base = in.cursor();
  const std::size_t size = std::min<std::size_t>(in.end() - base, kLongestPass);
  std::array<Bound, kBoundsCapacity> bounds;
  std::size_t found = 0;       // bounds found and not yet used
  std::uint64_t in_token = 0;  // 1 when the byte before the next window is in a token
  Bound resume = 0;            // just past the last group written
  ReadGroup group;
  std::int64_t done = 0;
  for (std::size_t window = 0; window < size && done < limit;) {
    for (std::size_t round = 0; round < kWindowsPerRound && window < size; ++round, window += 64) {
      const std::uint64_t token = ~swar::space_bits(base + window);
      const std::uint64_t changes = token ^ (token << 1 | in_token);
      in_token = token >> 63;
      found = static_cast<std::size_t>(
          add_bounds(bounds.data() + found, changes, static_cast<Bound>(window)) - bounds.data());
    }
    std::size_t used = 0;
    for (; found - used >= kBoundsPerGroup && done < limit; used += kBoundsPerGroup, ++done) {
      if (!read_group_fast(base, bounds.data() + used, group)) {
        in.advance_to(base + resume);
        return done;
      }
      out.write(group);
      resume = bounds[used + kBoundsPerGroup - 1];
    }
    found -= used;
    std::copy_n(bounds.begin() + static_cast<std::ptrdiff_t>(used), found, bounds.begin());
  }
  in.advance_to(base + resume);
  return done;
}

InputError fault_at(const Reader& in, const Scanned& token, const std::string& context,
                    std::string_view expected, std::string_view range) {
  std::string message = context + "expected ";
  message += expected;
  if (token.is_integer) message += range;
  message += ", found " + token.found.describe();
  return {in.position_of(token.offset), std::move(message)};
}

// Reads a group token by token with the reference scanner, which takes any input.
std::optional<InputError> read_group(Reader& in, ReadGroup& group, std::int64_t number) {
  for (std::size_t i = 0; i < kGroupSize; ++i) {
    const Scanned token = scan_int(in);
    if (!token.is_integer || token.value < INT32_MIN || token.value > INT32_MAX)
      return fault_at(in, token, "group " + std::to_string(number) + ": ", "an integer",
                      " from -2147483648 to 2147483647");
    group.values[i] = static_cast<std::int32_t>(token.value);
    char* spelled = group.spelled[i].data();
    group.text[i] = spelled;
    group.length[i] = static_cast<std::uint8_t>(
        std::to_chars(spelled, spelled + kCopy, group.values[i]).ptr - spelled);
  }
  return std::nullopt;
}

}  // namespace

std::optional<InputError> arrange_all(Source& input, Sink& output, std::size_t block_size,
                                      Scanner scanner) {
  Reader in(input, block_size);
  LineWriter out(output);
  std::optional<InputError> fault;

  const Scanned count = scan_int(in);
  if (!count.is_integer || count.value < 0 || count.value > INT32_MAX) {
    fault = fault_at(in, count, "", "a group count", " from 0 to 2147483647");
  } else {
    ReadGroup group;
    for (std::int64_t number = 1; number <= count.value; ++number) {
      if (scanner == Scanner::fast) {
        // Plain groups straight from the block.
        number += arrange_plain_groups(in, out, count.value - number + 1);
        if (number > count.value) break;
      }
      // Then a group that the fast path can't take: one that runs past the block, or that
      // is not plain, or holds a fault.
      if ((fault = read_group(in, group, number))) break;
      out.write(group);
    }
  }
  out.flush();
  return fault;
}

}  // namespace vrel
