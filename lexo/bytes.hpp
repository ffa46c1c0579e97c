// Byte scans for lexo: where white space starts or ends, and where two runs of bytes first
// differ. In vector registers where the processor has them, a machine word of eight bytes at a
// time elsewhere (bytes_sets.hpp).
#pragma once

#include <cstddef>

namespace lexo {

// White space between words: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The first byte of [p, end) that is white space, or end.
const char* find_space(const char* p, const char* end);
// The first byte of [p, end) that is not white space, or end.
const char* find_word(const char* p, const char* end);
// How many bytes [a, a + size) and [b, b + size) have in common before the first that differs.
std::size_t common_prefix(const char* a, const char* b, std::size_t size);

}  // namespace lexo
