#include "arrange.hpp"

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

// Walks the white-space-separated tokens of a block, 64 bytes at a time: tokens are found from
// a bitmap of the white space in a window rather than by stepping through bytes, so finding
// the next token never waits for this one to be parsed. Relies on the reader's padding after
// the block, which holds no white space, so a token that runs to the end of the block never
// ends here.
class TokenWalker {
 public:
  TokenWalker(const char* p, const char* end)
      : window_(p), end_(end), space_(swar::space_bits(p)) {}

  // The next token, or an empty one when it runs to the end of the block or is longer than a
  // window; the walker is spent then.
  std::string_view next() {
    std::uint64_t ahead = ~space_ >> at_ << at_;
    while (ahead == 0) {  // white space to the end of the window
      window_ += 64;
      if (window_ >= end_) return {};
      space_ = swar::space_bits(window_);
      ahead = ~space_;
    }
    int start = std::countr_zero(ahead);
    std::uint64_t after = space_ >> start << start;
    if (after == 0) {  // the token runs past the window: move the window to its start
      window_ += start;
      space_ = swar::space_bits(window_);
      start = 0;
      after = space_;
      if (after == 0) return {};
    }
    at_ = std::countr_zero(after);
    return {window_ + start, static_cast<std::size_t>(at_ - start)};
  }

  // Just past the last token returned.
  const char* position() const { return window_ + at_; }

 private:
  const char* window_;
  const char* end_;
  std::uint64_t space_;  // bit i set when window_[i] is white space
  int at_ = 0;           // the bit to search on from
};

// Reads the next group from `tokens` when all nine tokens are plain. Returns false, with
// `tokens` unmoved, in every other case.
bool read_group_fast(TokenWalker& tokens, ReadGroup& group) {
  TokenWalker walker = tokens;
  for (std::size_t i = 0; i < kGroupSize; ++i) {
    const std::string_view token = walker.next();
    if (token.empty() || !swar::parse_plain_int(token.data(), token.size(), group.values[i]))
      return false;
    group.text[i] = token.data();
    group.length[i] = static_cast<std::uint8_t>(token.size());
  }
  tokens = walker;
  return true;
}

// Writes up to `limit` plain groups from `tokens` and returns how many; stops early at a group
// that is not plain or runs past the block.
std::int64_t arrange_plain_groups(TokenWalker& tokens, LineWriter& out, std::int64_t limit) {
  ReadGroup group;
  std::int64_t done = 0;
  while (done < limit && read_group_fast(tokens, group)) {
    out.write(group);
    ++done;
  }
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
        // Plain groups straight from the block, the window of white space kept from one
        // group to the next.
        TokenWalker tokens(in.cursor(), in.end());
        number += arrange_plain_groups(tokens, out, count.value - number + 1);
        in.advance_to(tokens.position());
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
