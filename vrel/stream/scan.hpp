// The reference integer scanner: reads one token the way "%d" does, a byte at a time, across
// block boundaries, and keeps what a diagnostic needs. The fast path (fast/fast_path.hpp) handles
// the common case; this one handles every case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/lines.hpp"
#include "stream/reader.hpp"

namespace vrel {

// The first bytes of a token, kept to show in a diagnostic.
struct Excerpt {
  static constexpr std::size_t kShown = 24;
  char bytes[kShown];
  std::size_t size = 0;
  bool cut = false;  // the token went on past kShown bytes

  void add(char c);
  // The token quoted with C escapes, or "end of input" when there was none.
  std::string describe() const;
};

struct Scanned {
  bool is_integer;
  // The value, pinned to +-kBeyondInt32 when its magnitude is larger.
  std::int64_t value;
  // Where the token starts, or where the input ends.
  std::uint64_t offset;
  // The integer token, or the run of non-white-space bytes found instead.
  Excerpt found;
};

inline constexpr std::int64_t kBeyondInt32 = std::int64_t{1} << 32;

// White space as "%d" skips it: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_space(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// What the start of the input says of its encoding.
enum class Encoding {
  bytes,  // ASCII or UTF-8, with a byte order mark or without: read byte by byte
  utf16,  // a UTF-16 byte order mark, either way round
};

// Skips a UTF-8 byte order mark at the start of the input, the only place one is allowed, and
// tells a UTF-16 text by its mark. Reads no byte more than it needs to tell, so that a short
// input from a pipe held open is not waited on.
Encoding skip_byte_order_mark(Reader& in);

// Skips white space, then reads an optional sign and a run of decimal digits. The token ends
// at the first byte that is not a digit, which is left unread.
Scanned scan_int(Reader& in);

// Reads a group's nine integers with scan_int into `group`, each spelled as "%d" writes it.
// Returns the first token that is not an integer in the 32-bit range, or nothing.
std::optional<Scanned> scan_group(Reader& in, ReadGroup& group);

}  // namespace vrel
