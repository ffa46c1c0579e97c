#include "arrange.hpp"

#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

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

// The rest of a block from which a worker takes its second half. A block of real input is
// split once, at its start; the bound is low so that small inputs, in tests and fuzzing,
// take the same path.
constexpr std::ptrdiff_t kHalvesFrom = 256;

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

bool read_group_fast(Reader& in, ReadGroup& group) {
  TokenWalker tokens(in.cursor(), in.end());
  if (!read_group_fast(tokens, group)) return false;
  in.advance_to(tokens.position());
  return true;
}

// Writes up to `limit` plain groups from `tokens` and returns how many; stops early at a group
// that is not plain, or when `out` is full, so that it never flushes.
std::int64_t arrange_plain_groups(TokenWalker& tokens, LineWriter& out, std::int64_t limit) {
  ReadGroup group;
  std::int64_t done = 0;
  while (done < limit && !out.full() && read_group_fast(tokens, group)) {
    out.write(group);
    ++done;
  }
  return done;
}

// How many tokens start in [begin, end): bytes that are not white space after one that is,
// the byte before `begin` counting as white space.
std::uint64_t count_token_starts(const char* begin, const char* end) {
  std::uint64_t count = 0;
  std::uint64_t space_before = 1;
  for (const char* p = begin; p < end; p += 64) {
    const std::uint64_t space = swar::space_bits(p);
    std::uint64_t starts = ~space & (space << 1 | space_before);
    space_before = space >> 63;
    if (end - p < 64) starts &= (std::uint64_t{1} << (end - p)) - 1;
    count += static_cast<std::uint64_t>(std::popcount(starts));
  }
  return count;
}

// Arranges plain groups from the rest of the block on two threads, up to `limit` groups: this
// one takes the groups that start before the middle, a worker those after. The worker's
// first group is found by counting the tokens before the middle, which is right only when
// every token there is a plain integer; this thread checks that as it parses them, and the
// worker's lines are dropped when it is not so, and `retry_from` is set to the offset from
// which another try could pay for its count. Returns how many groups were written, having
// moved the reader past them.
std::int64_t arrange_in_halves(Reader& in, LineWriter& out, LineWriter& worker_out,
                               std::int64_t limit, std::uint64_t& retry_from) {
  out.flush();  // room for this thread's lines, so that it never stops for a flush
  const char* begin = in.cursor();
  const char* middle = begin + (in.end() - begin) / 2;
  const std::uint64_t before = count_token_starts(begin, middle);
  TokenWalker second(middle, in.end());
  // The rest of a token that starts before the middle, then the rest of its group.
  const bool inside_token = !is_space(static_cast<unsigned char>(middle[-1])) &&
                            !is_space(static_cast<unsigned char>(middle[0]));
  const std::uint64_t skip = inside_token + (kGroupSize - before % kGroupSize) % kGroupSize;
  bool second_ready = true;
  for (std::uint64_t i = 0; i < skip && second_ready; ++i)
    second_ready = !second.next().empty();
  const auto first_groups = static_cast<std::int64_t>((before + kGroupSize - 1) / kGroupSize);

  const std::int64_t first_limit = std::min(first_groups, limit);
  const std::int64_t second_limit = second_ready ? limit - first_limit : 0;
  std::int64_t second_done = 0;
  std::jthread worker;
  if (second_limit > 0) {
    try {
      worker = std::jthread([&] {
        // On the worker's own stack: this thread's variables share cache lines with `second`.
        TokenWalker tokens = second;
        second_done = arrange_plain_groups(tokens, worker_out, second_limit);
        second = tokens;
      });
    } catch (const std::system_error&) {
      // No thread to be had: this one does the work alone.
    }
  }

  TokenWalker first(begin, in.end());
  const std::int64_t first_done = arrange_plain_groups(first, out, first_limit);
  if (worker.joinable()) worker.join();

  if (first_done < first_limit || second_done == 0) {
    worker_out.discard();
    in.advance_to(first.position());
    if (first_done < first_limit)
      retry_from = in.offset() + static_cast<std::uint64_t>(middle - begin);
    return first_done;
  }
  out.flush();
  worker_out.flush();
  in.advance_to(second.position());
  return first_done + second_done;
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
    const bool fast = scanner == Scanner::fast;
    // A worker's lines wait here until this thread's lines before them are written.
    LineWriter worker_out(output);
    std::uint64_t halves_from = 0;  // the offset from which to split blocks again
    ReadGroup group;
    for (std::int64_t number = 1; number <= count.value; ++number) {
      if (fast && in.offset() >= halves_from && in.end() - in.cursor() >= kHalvesFrom) {
        number += arrange_in_halves(in, out, worker_out, count.value - number + 1, halves_from);
        if (number > count.value) break;
      }
      // Then one group alone: a plain one, or one that only the reference scanner can take.
      if (!(fast && read_group_fast(in, group)) && (fault = read_group(in, group, number))) break;
      out.write(group);
    }
  }
  out.flush();
  return fault;
}

}  // namespace vrel
