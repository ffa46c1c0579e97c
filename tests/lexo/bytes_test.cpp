// The word-at-a-time byte scans, against every byte value at every place in a word and at every
// alignment.
#include <gtest/gtest.h>

#include <string>

#include "bytes.hpp"

namespace lexo {
namespace {

TEST(Bytes, FindsWhiteSpaceAndWordsByEveryByteValue) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool space = value == ' ' || (value >= '\t' && value <= '\r');
    EXPECT_EQ(is_space(static_cast<unsigned char>(c)), space) << value;
    // `c` at each place among 19 bytes of each kind, from each alignment.
    for (std::size_t start = 0; start < 8; ++start) {
      for (std::size_t at = start; at < 27; ++at) {
        SCOPED_TRACE(testing::Message() << "byte " << value << " at " << at << " from " << start);
        std::string word(27, 'x'), blanks(27, ' ');
        word[at] = blanks[at] = c;
        const char* const word_end = word.data() + word.size();
        const char* const blanks_end = blanks.data() + blanks.size();
        EXPECT_EQ(find_space(word.data() + start, word_end) - word.data(),
                  space ? at : word.size());
        EXPECT_EQ(find_word(blanks.data() + start, blanks_end) - blanks.data(),
                  space ? blanks.size() : at);
      }
    }
  }
}

TEST(Bytes, FindsTheFirstDifferenceAtEveryPlaceAndBit) {
  const std::string a(40, '\x5a');
  for (std::size_t start = 0; start < 8; ++start) {
    EXPECT_EQ(common_prefix(a.data() + start, a.data() + start, a.size() - start),
              a.size() - start);
    for (std::size_t at = start; at < a.size(); ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string b = a;
        b[at] = static_cast<char>(b[at] ^ (1 << bit));
        if (at + 1 < b.size()) b.back() ^= 1;  // a later difference does not count
        EXPECT_EQ(common_prefix(a.data() + start, b.data() + start, a.size() - start), at - start)
            << "at " << at << " from " << start << ", bit " << bit;
      }
    }
  }
}

}  // namespace
}  // namespace lexo
