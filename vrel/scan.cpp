/*
 * Reads one integer after any white space, keeping a bounded excerpt of its bytes that can be
 * quoted in a fault message. A number ends at the first non-digit, which stays unread: "12x" gives
 * 12.
 */
#include "scan.hpp"

#include <algorithm>
#include <cstdio>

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
    // Where char is signed, a byte such as 0xc3 would otherwise be negative and print with extra
    // hex digits.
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
    // Set by a digit alone, so a lone sign is no integer.
    token.is_integer = true;
    token.found.add(static_cast<char>(c));
    // Clamping at each digit keeps the next multiplication from overflowing, however long the
    // number, while its remaining digits are still consumed.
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

}  // namespace vrel
