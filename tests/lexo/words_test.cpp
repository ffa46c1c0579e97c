// Reading the first two words from input fed in pieces of every size, and comparing them as the
// second streams in.
#include <gtest/gtest.h>

#include <string>

#include "words.hpp"

namespace lexo {
namespace {

using namespace std::string_literals;

// What a comparer made of `input`, fed in pieces of `piece` bytes until it needs no more.
struct Outcome {
  std::size_t count;
  int order;             // when count is 2
  std::size_t consumed;  // bytes of the input used
  bool done;
};

Outcome feed(const std::string& input, std::size_t piece) {
  WordComparer words;
  std::size_t consumed = 0;
  for (std::size_t at = 0; at < input.size() && !words.done(); at += piece)
    consumed += words.feed(std::string_view(input).substr(at, piece));
  return {words.count(), words.count() == 2 ? words.order() : 0, consumed, words.done()};
}

TEST(WordComparer, OrdersWordsByUnsignedBytes) {
  // Words of a million bytes that differ, if at all, in their last byte.
  const auto long_word = [](char last) {
    std::string word(1'000'000, 'q');
    word.back() = last;
    return word;
  };
  const struct {
    std::string first, second;
    int expected;
  } cases[] = {
      {"same", "same", 0},
      {"abc", "abd", -1},
      {"abd", "abc", 1},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"Zebra", "apple", -1},       // every upper-case letter before every lower-case one
      {"\x80", "zzz", 1},           // bytes from 128 up after every ASCII byte
      {"\xff\x01", "\x7f\xff", 1},  // the first differing byte decides
      {"a\0b"s, "a\0c"s, -1},       // a zero byte is compared like any other
      {"a\0"s, "a", 1},             // ... and does not end the word
      {long_word('a'), long_word('b'), -1},
      {long_word('b'), long_word('a'), 1},
      {long_word('a'), long_word('a'), 0},
      {long_word('a'), long_word('a') + "x", -1},
  };
  for (const auto& c : cases) {
    const std::string input = c.first + " " + c.second;
    // Pieces that split the words anywhere, and pieces of the size the program reads.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                    std::size_t{65536}, input.size()}) {
      SCOPED_TRACE(testing::Message() << "[" << c.first.substr(0, 20) << "] against ["
                                      << c.second.substr(0, 20) << "], pieces of " << piece);
      const Outcome outcome = feed(input, piece);
      EXPECT_EQ(outcome.count, 2u);
      EXPECT_EQ(outcome.order, c.expected);
    }
  }
}

TEST(WordComparer, StopsJustAfterTheSecondWordInAnyPieces) {
  const struct {
    std::string input;
    std::size_t count;
    int order;
    std::size_t consumed;  // where the second word ends, or all of the input
    bool done;             // the second word ended before the input did
  } cases[] = {
      {"abc abd", 2, -1, 7, false},
      {"abc abd\n", 2, -1, 7, true},
      {" \t\v\f\r\n first\r\n\r\nfirst\r\n", 2, 0, 21, true},
      {"one two three four", 2, -1, 7, true},
      {"a\0b a\0b rest"s, 2, 0, 7, true},
      {"\x80\xff \x01", 2, 1, 4, false},
      {"", 0, 0, 0, false},
      {" \n\t ", 0, 0, 4, false},
      {"  lonely", 1, 0, 8, false},
      {"lonely \n", 1, 0, 8, false},
  };
  for (const auto& c : cases) {
    for (std::size_t piece = 1; piece <= c.input.size() + 1; ++piece) {
      SCOPED_TRACE(testing::Message() << "input [" << c.input << "], pieces of " << piece);
      const Outcome outcome = feed(c.input, piece);
      EXPECT_EQ(outcome.count, c.count);
      EXPECT_EQ(outcome.order, c.order);
      EXPECT_EQ(outcome.consumed, c.consumed);
      EXPECT_EQ(outcome.done, c.done);
    }
  }
}

TEST(WordComparer, TakesNothingMoreOnceDone) {
  WordComparer words;
  EXPECT_EQ(words.feed("x y "), 3u);
  EXPECT_TRUE(words.done());
  EXPECT_EQ(words.feed("z"), 0u);
  EXPECT_EQ(words.count(), 2u);
  EXPECT_EQ(words.order(), -1);
}

}  // namespace
}  // namespace lexo
