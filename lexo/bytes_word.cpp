// The byte scans a machine word of eight bytes at a time, with no instructions beyond the
// baseline: every processor runs them.
#include "bytes.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "bytes_sets.hpp"

namespace lexo {
namespace {

using Word = std::uint64_t;
constexpr std::size_t kWordBytes = sizeof(Word);
constexpr Word kOnes = 0x0101010101010101;
constexpr Word kHigh = 0x80 * kOnes;  // the top bit of every byte
constexpr Word kLow = 0x7f * kOnes;   // the other seven

Word load(const char* p) {
  Word word;
  std::memcpy(&word, p, kWordBytes);
  return word;
}

// The top bit set in every byte of `word` that is white space, and clear in every other. Each
// byte's seven low bits are tested on their own, so that no carry crosses into the next byte
// and every byte's answer is exact; a byte with its top bit set is never white space.
constexpr Word space_bytes(Word word) {
  const Word low = word & kLow;
  // low + (0x80 - k) reaches 0x80 exactly when low >= k, and stays under 0x100.
  const Word not_blank = ((low ^ (' ' * kOnes)) + kLow) & kHigh;
  const Word from_tab = low + (0x80 - '\t') * kOnes;
  const Word past_return = low + (0x80 - '\r' - 1) * kOnes;
  return (~not_blank | (from_tab & ~past_return)) & ~word & kHigh;
}

// The offset of the first byte, in memory order, that has a bit set in `marks`; marks != 0.
std::size_t first_marked(Word marks) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  else
    return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
}

// The first byte of [p, end) that is white space when `space`, or that is not otherwise.
const char* find_first(const char* p, const char* end, bool space) {
  const Word flip = space ? 0 : kHigh;
  for (; end - p >= static_cast<std::ptrdiff_t>(kWordBytes); p += kWordBytes) {
    const Word marks = space_bytes(load(p)) ^ flip;
    if (marks != 0) return p + first_marked(marks);
  }
  while (p != end && is_space(static_cast<unsigned char>(*p)) != space)
    ++p;
  return p;
}

}  // namespace

namespace by_word {

const char* find_space(const char* p, const char* end) {
  return find_first(p, end, true);
}

const char* find_word(const char* p, const char* end) {
  return find_first(p, end, false);
}

std::size_t common_prefix(const char* a, const char* b, std::size_t size) {
  std::size_t at = 0;
  for (; size - at >= kWordBytes; at += kWordBytes) {
    const Word differ = load(a + at) ^ load(b + at);
    if (differ != 0) return at + first_marked(differ);
  }
  while (at < size && a[at] == b[at])
    ++at;
  return at;
}

}  // namespace by_word

const ByteScans* word_scans() {
  static constexpr ByteScans kWord = {"word", by_word::find_space, by_word::find_word,
                                      by_word::common_prefix};
  return &kWord;
}

}  // namespace lexo
