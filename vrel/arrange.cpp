#include "arrange.hpp"

#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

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

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";  // what a text stream writes for '\n' there
#else
constexpr std::string_view kLineEnd = "\n";
#endif

// Every token is copied as 16 bytes, however long it is, so the copy needs no loop.
constexpr std::size_t kCopy = 16;

// A group as read: its values and, for each, the text to write.
struct ReadGroup {
  Group values;
  std::array<const char*, kGroupSize> text;
  std::array<std::uint8_t, kGroupSize> length;
  // Text for values that the fast path did not take, which must be spelled anew.
  std::array<std::array<char, kCopy>, kGroupSize> spelled;
};

class LineWriter {
 public:
  explicit LineWriter(Sink& sink)
      : sink_(sink), buffer_(std::make_unique_for_overwrite<char[]>(kCapacity + kLongestLine)) {}

  void write(const ReadGroup& group) {
    if (used_ > kCapacity) flush();
    char* out = buffer_.get() + used_;
    for (const std::uint8_t i : arrange(group.values)) {
      std::memcpy(out, group.text[i], kCopy);
      out += group.length[i];
      *out++ = ' ';
    }
    std::memcpy(out, kLineEnd.data(), kLineEnd.size());
    used_ = static_cast<std::size_t>(out - buffer_.get()) + kLineEnd.size();
  }

  void flush() {
    if (used_ == 0) return;
    sink_.write({buffer_.get(), used_});
    used_ = 0;
  }

 private:
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;
  // "-2147483648 " nine times, the line end, and the overshoot of the last 16-byte copy.
  static constexpr std::size_t kLongestLine = kGroupSize * 12 + kLineEnd.size() + kCopy;

  Sink& sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// Reads a whole group straight from the buffer, when every token in it is plain and it ends
// inside the current block. Returns false, having consumed nothing, in every other case.
bool read_group_fast(Reader& in, ReadGroup& group) {
  const char* p = in.cursor();
  for (std::size_t i = 0; i < kGroupSize; ++i) {
    while (is_space(static_cast<unsigned char>(*p)))
      ++p;  // stops at the padding
    const char* after = swar::parse_plain_int(p, in.end(), group.values[i]);
    if (after == nullptr) return false;
    group.text[i] = p;
    group.length[i] = static_cast<std::uint8_t>(after - p);
    p = after;
  }
  in.advance_to(p);
  return true;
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
      const bool fast = scanner == Scanner::fast && read_group_fast(in, group);
      if (!fast && (fault = read_group(in, group, number))) break;
      out.write(group);
    }
  }
  out.flush();
  return fault;
}

}  // namespace vrel
