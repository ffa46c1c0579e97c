// The byte scans of every instruction set that this processor runs (the word-at-a-time ones
// everywhere, vector ones where it has them), each named after its set: against every byte
// value at every place, every length and offset up to a few vectors' blocks, and a byte loop on
// random bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "bytes.hpp"
#include "bytes_sets.hpp"

namespace lexo {

void PrintTo(const ByteScans* scans, std::ostream* out) {
  *out << scans->name;
}

namespace {

class OnEachSet : public testing::TestWithParam<const ByteScans*> {};

constexpr std::string_view kSpaces = " \t\n\v\f\r";
// Bytes of words, the high ones and 0 among them: 0x00, 0x80 to 0xFF, then letters.
char word_byte(std::size_t i) {
  constexpr std::size_t kHigh = 0x80;
  if (i % (kHigh + 4) == 0) return '\0';
  if (i % (kHigh + 4) <= kHigh) return static_cast<char>(0x7F + i % (kHigh + 4));
  return static_cast<char>('a' + i % 4);
}

TEST_P(OnEachSet, FindsWhiteSpaceAndWordsByEveryByteValue) {
  const ByteScans& scans = *GetParam();
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool space = value == ' ' || (value >= '\t' && value <= '\r');
    EXPECT_EQ(is_space(static_cast<unsigned char>(c)), space) << value;
    // `c` at each place among 200 bytes of each kind, from each alignment of a word.
    for (std::size_t start = 0; start < 8; ++start) {
      for (std::size_t at = start; at < 200; ++at) {
        std::string word(200, 'x'), blanks(200, ' ');
        word[at] = blanks[at] = c;
        const char* const word_end = word.data() + word.size();
        const char* const blanks_end = blanks.data() + blanks.size();
        ASSERT_EQ(scans.find_space(word.data() + start, word_end) - word.data(),
                  space ? at : word.size())
            << "byte " << value << " at " << at << " from " << start;
        ASSERT_EQ(scans.find_word(blanks.data() + start, blanks_end) - blanks.data(),
                  space ? blanks.size() : at)
            << "byte " << value << " at " << at << " from " << start;
      }
    }
  }
}

TEST_P(OnEachSet, FindsTheFirstDifferenceAtEveryPlaceAndBit) {
  const ByteScans& scans = *GetParam();
  const std::string a(200, '\x5a');
  for (std::size_t start = 0; start < 8; ++start) {
    EXPECT_EQ(scans.common_prefix(a.data() + start, a.data() + start, a.size() - start),
              a.size() - start);
    for (std::size_t at = start; at < a.size(); ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string b = a;
        b[at] = static_cast<char>(b[at] ^ (1 << bit));
        if (at + 1 < b.size()) b.back() ^= 1;  // a later difference does not count
        ASSERT_EQ(scans.common_prefix(a.data() + start, b.data() + start, a.size() - start),
                  at - start)
            << "at " << at << " from " << start << ", bit " << bit;
      }
    }
  }
}

// Ranges of every length up to a few of the widest vectors' blocks, from every offset in a
// cache line, with the byte sought at every place or nowhere, and that byte again just past
// the end, which must not count.
TEST_P(OnEachSet, FindsTheFirstAtEveryLengthOffsetAndPlace) {
  const ByteScans& scans = *GetParam();
  constexpr std::size_t kLongest = 200, kOffsets = 64;
  std::string word(kOffsets + kLongest + 1, '\0'), blanks = word, other = word;
  for (std::size_t i = 0; i < word.size(); ++i) {
    word[i] = other[i] = word_byte(i);
    blanks[i] = kSpaces[i % kSpaces.size()];
  }
  for (std::size_t offset = 0; offset < kOffsets; ++offset) {
    for (std::size_t length = 0; length <= kLongest; ++length) {
      const std::size_t end = offset + length;
      for (std::size_t place = offset; place <= end; ++place) {
        const char word_was = word[place], blank_was = blanks[place];
        word[place] = kSpaces[place % kSpaces.size()];
        blanks[place] = word_byte(place);
        other[place] = static_cast<char>(other[place] ^ 0x80);
        const std::size_t found = place - offset;
        ASSERT_EQ(scans.find_space(word.data() + offset, word.data() + end) - word.data(), place)
            << "length " << length << " from " << offset;
        ASSERT_EQ(scans.find_word(blanks.data() + offset, blanks.data() + end) - blanks.data(),
                  place)
            << "length " << length << " from " << offset;
        ASSERT_EQ(scans.common_prefix(word.data() + offset, other.data() + offset, length),
                  place == end ? length : found)
            << "length " << length << " from " << offset;
        word[place] = word_was;
        blanks[place] = blank_was;
        other[place] = word_was;
      }
    }
  }
}

// The byte loop that each scan must agree with.
const char* first_where(const char* p, const char* end, bool space) {
  while (p != end && is_space(static_cast<unsigned char>(*p)) != space)
    ++p;
  return p;
}

std::size_t byte_prefix(const char* a, const char* b, std::size_t size) {
  std::size_t at = 0;
  while (at < size && a[at] == b[at])
    ++at;
  return at;
}

// Random bytes, white space and high bytes frequent, in random ranges: the byte loop and the
// word-at-a-time scans agree with each set.
TEST_P(OnEachSet, AgreesWithAByteLoopOnRandomBytes) {
  const ByteScans& scans = *GetParam();
  const ByteScans& by_word = *word_scans();
  std::mt19937 random(11);
  constexpr std::size_t kSize = 4096;
  for (int round = 0; round < 200; ++round) {
    // Rounds from dense white space to a byte in 512.
    const unsigned rarity = 2u << (round % 9);
    std::string text(kSize, '\0'), copy;
    for (char& c : text)
      c = random() % rarity == 0 ? kSpaces[random() % kSpaces.size()]
                                 : static_cast<char>(0x80 + random() % 0x80);
    copy = text;
    for (std::size_t i = 0; i < kSize; ++i)
      if (random() % rarity == 0) copy[i] = static_cast<char>(random() % 256);
    for (int range = 0; range < 50; ++range) {
      const std::size_t from = random() % kSize;
      const std::size_t to = from + random() % (kSize - from + 1);
      const char* const p = text.data() + from;
      const char* const end = text.data() + to;
      for (const bool space : {true, false}) {
        const auto find = space ? scans.find_space : scans.find_word;
        const auto find_by_word = space ? by_word.find_space : by_word.find_word;
        ASSERT_EQ(find(p, end), first_where(p, end, space)) << from << " to " << to;
        ASSERT_EQ(find(p, end), find_by_word(p, end)) << from << " to " << to;
      }
      const std::size_t size = to - from;
      ASSERT_EQ(scans.common_prefix(p, copy.data() + from, size),
                byte_prefix(p, copy.data() + from, size))
          << from << " to " << to;
      ASSERT_EQ(scans.common_prefix(p, copy.data() + from, size),
                by_word.common_prefix(p, copy.data() + from, size))
          << from << " to " << to;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, OnEachSet, testing::ValuesIn(scans_here()),
                         [](const testing::TestParamInfo<const ByteScans*>& info) {
                           return std::string(info.param->name);
                         });

// The scans that lexo calls go through one of the sets, and the word-at-a-time set is always there.
TEST(Bytes, ScansThroughTheChosenSet) {
  const std::string text = "\x80word \t next";
  const char* const end = text.data() + text.size();
  EXPECT_EQ(find_space(text.data(), end), text.data() + 5);
  EXPECT_EQ(find_word(text.data() + 5, end), text.data() + 8);
  EXPECT_EQ(common_prefix(text.data(), "\x80wore", 5), 4u);
  const auto here = scans_here();
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(here.front(), word_scans());
}

}  // namespace
}  // namespace lexo
