// The reference integer scanner over any input, read in blocks and reads of any size: each
// token starts after the last and after nothing but white space, stands where the reader
// says, and has the value its digits spell; the fast parser agrees wherever it takes a token.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/padded.hpp"
#include "fast/kernels/swar.hpp"
#include "harness.hpp"
#include "stream/scan.hpp"

namespace {

using vrel::kBeyondInt32;

bool is_space(char c) {
  return vrel::is_space(static_cast<unsigned char>(c));
}
bool is_digit(char c) {
  return vrel::is_digit(static_cast<unsigned char>(c));
}

// The value that a sign (or none) and digits spell, pinned to +-kBeyondInt32.
std::int64_t value_of(std::string_view token) {
  const bool negative = token.front() == '-';
  std::string_view digits = token.substr(token.front() == '-' || token.front() == '+');
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  std::int64_t magnitude = 0;  // what no digits spell, which from_chars leaves alone
  if (digits.size() > 10)
    magnitude = kBeyondInt32;
  else
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  magnitude = std::min(magnitude, kBeyondInt32);
  return negative ? -magnitude : magnitude;
}

void check_excerpt(const vrel::Excerpt& found, std::string_view token) {
  const std::size_t shown = std::min(token.size(), vrel::Excerpt::kShown);
  require(std::string_view(found.bytes, found.size) == token.substr(0, shown) &&
              found.cut == (token.size() > shown),
          "the excerpt is the start of the token, cut when longer");
}

// The fast parser, where it takes the white-space-separated token at `at` (short tokens at
// once, long ones alone), must read it as the scanner did, and call it plain only where the
// value is written as the token is.
void check_fast_parser(std::string_view text, std::size_t at, const vrel::Scanned& token,
                       std::size_t token_end) {
  const std::string_view rest = text.substr(at);
  const auto length =
      static_cast<std::size_t>(std::find_if(rest.begin(), rest.end(), is_space) - rest.begin());
  if (length == 0) return;
  // It reads around the token, which has zero bytes on both sides here, as in a block.
  const vrel::PaddedBuffer padded = vrel::PaddedBuffer::holding(rest.substr(0, length));
  const char* const start = padded.data();
  std::int32_t value = 0;
  vrel::swar::TokenKind kind = vrel::swar::read_token(start, length, value);
  // A long token is read on its own; in range, it is all leading zeros but its last digits.
  if (kind == vrel::swar::kLong)
    kind = vrel::swar::read_long_token(start, start + length, value) ? vrel::swar::kRespelled
                                                                     : vrel::swar::kRejected;
  if (kind == vrel::swar::kRejected) return;
  require(token.is_integer && value == token.value && token_end - at == length,
          "the fast parser reads a token as the scanner does");
  require((kind == vrel::swar::kCanonical) == (std::to_string(value) == rest.substr(0, length)),
          "the fast parser calls plain the tokens written as their values are");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Split split = take_split(input);
  const std::string text = input.ConsumeRemainingBytesAsString();

  vrel::MemorySource source(text, split.chunk);
  vrel::Reader in(source, split.block);
  std::size_t scanned = 0;  // where the reader stood before this token
  std::uint64_t line = 1;
  std::size_t line_start = 0;
  for (;;) {
    const vrel::Scanned token = vrel::scan_int(in);
    const std::size_t start = token.offset;
    const std::size_t end = in.offset();
    require(scanned <= start && start <= end && end <= text.size(),
            "the reader moves only forward, and the token lies between where it stood and now");
    for (std::size_t i = scanned; i < start; ++i) {
      require(is_space(text[i]), "only white space comes before a token");
      if (text[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    // Only tokens that a diagnostic would point at: each look counts the lines in the block.
    const bool in_range = token.is_integer && token.value >= INT32_MIN && token.value <= INT32_MAX;
    require(in_range || in.position_of(start) == vrel::Position{line, start - line_start + 1},
            "the position of a token");
    const std::string_view spelled = std::string_view(text).substr(start, end - start);
    check_excerpt(token.found, spelled);
    check_fast_parser(text, start, token, end);
    if (token.is_integer) {
      const std::size_t sign = spelled.front() == '-' || spelled.front() == '+';
      require(spelled.size() > sign &&
                  std::all_of(spelled.begin() + sign, spelled.end(), is_digit) &&
                  (end == text.size() || !is_digit(text[end])),
              "an integer is a sign or none and every digit that follows");
      require(token.value == value_of(spelled), "the value of an integer");
    } else if (start == end) {
      require(end == text.size(), "only the end of the input is an empty token");
      break;
    } else {
      require(std::none_of(spelled.begin(), spelled.end(), is_space),
              "what stands instead of an integer is a run of bytes that are not white space");
    }
    scanned = end;
  }
  require(in.peek() == -1, "the reader ends with the input");
  return 0;
}
