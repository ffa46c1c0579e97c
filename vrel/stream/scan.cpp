// The reference scanner: integers read a byte at a time as "%d" reads them, across block
// boundaries, a byte order mark passed over, and the excerpt of a fault that its diagnostic
// quotes.
#include "stream/scan.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace vrel {

void Excerpt::add(char c) {
  if (size < kShown)
    bytes[size++] = c;
  else
    cut = true;
}

std::string Excerpt::describe() const {
  if (size == 0) return "end of input";
  std::string text = "\"";
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    } else {
      text += static_cast<char>(c);
    }
  }
  if (cut) text += "...";
  return text + '"';
}

Encoding skip_byte_order_mark(Reader& in) {
  constexpr std::string_view kUtf8 = "\xef\xbb\xbf";
  constexpr std::string_view kUtf16[] = {"\xff\xfe", "\xfe\xff"};
  constexpr std::string_view kMarks[] = {kUtf8, kUtf16[0], kUtf16[1]};
  for (std::size_t size = 1; size <= kUtf8.size(); ++size) {
    const std::string_view head = in.head(size);
    if (head == kUtf8) {
      in.advance_to(in.cursor() + head.size());
      return Encoding::bytes;
    }
    if (std::ranges::find(kUtf16, head) != std::end(kUtf16)) return Encoding::utf16;
    // A byte more only while the bytes so far begin a mark.
    const auto begins = [&](std::string_view mark) { return mark.starts_with(head); };
    if (head.size() < size || std::ranges::none_of(kMarks, begins)) break;
  }
  return Encoding::bytes;
}

Scanned scan_int(Reader& in) {
  int c = in.peek();
  while (is_space(c)) {
    in.advance();
    c = in.peek();
  }
  Scanned token{false, 0, in.offset(), {}};

  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    token.found.add(static_cast<char>(c));
    in.advance();
    c = in.peek();
  }
  std::int64_t magnitude = 0;
  for (; is_digit(c); in.advance(), c = in.peek()) {
    token.is_integer = true;
    token.found.add(static_cast<char>(c));
    magnitude = std::min(magnitude * 10 + (c - '0'), kBeyondInt32);
  }
  if (token.is_integer) {
    token.value = negative ? -magnitude : magnitude;
    return token;
  }
  // Not a number: take the rest of the word for the diagnostic.
  for (; c >= 0 && !is_space(c) && !token.found.cut; in.advance(), c = in.peek())
    token.found.add(static_cast<char>(c));
  return token;
}

std::optional<Scanned> scan_group(Reader& in, ReadGroup& group) {
  for (std::size_t i = 0; i < kGroupSize; ++i) {
    const Scanned token = scan_int(in);
    if (!token.is_integer || token.value < INT32_MIN || token.value > INT32_MAX) return token;
    group.values[i] = static_cast<std::int32_t>(token.value);
    char* spelled = group.spelled[i].data();
    group.text[i] = spelled;
    group.length[i] = static_cast<std::uint8_t>(
        std::to_chars(spelled, spelled + kCopy, group.values[i]).ptr - spelled);
  }
  return std::nullopt;
}

}  // namespace vrel
