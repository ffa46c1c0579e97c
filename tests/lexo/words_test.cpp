// Comparing words, and collecting the first two words from input fed in pieces of every size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "words.hpp"

namespace lexo {
namespace {

using namespace std::string_literals;

TEST(Compare, OrdersWordsByUnsignedBytes) {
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
      {"", "", 0},
      {"", "a", -1},
      {"Zebra", "apple", -1},       // every upper-case letter before every lower-case one
      {"\x80", "zzz", 1},           // bytes from 128 up after every ASCII byte
      {"\xff\x01", "\x7f\xff", 1},  // the first differing byte decides
      {"a\0b"s, "a\0c"s, -1},       // a zero byte is compared like any other
      {"a\0"s, "a", 1},             // ... and does not end the word
      {long_word('a'), long_word('b'), -1},
      {long_word('b'), long_word('a'), 1},
      {long_word('a'), long_word('a'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "[" << c.first.substr(0, 20) << "] against [" << c.second.substr(0, 20) << "]");
    EXPECT_EQ(compare(c.first, c.second), c.expected);
  }
}

// Feeds `input` in pieces of `piece` bytes; returns the words found and whether the reader
// said, before the input ran out, that it needed no more.
struct Collected {
  std::vector<std::string> words;
  bool done_early;
};

Collected collect(const std::string& input, std::size_t piece) {
  WordReader reader;
  bool done = false;
  for (std::size_t at = 0; at < input.size() && !done; at += piece)
    done = reader.feed(std::string_view(input).substr(at, piece));
  Collected result{{}, done};
  for (std::size_t i = 0; i < reader.count(); ++i)
    result.words.push_back(reader.word(i));
  return result;
}

TEST(WordReader, CollectsTheFirstTwoWordsAcrossAnyPieces) {
  const struct {
    std::string input;
    std::vector<std::string> words;
    bool done_early;  // the second word ended before the input did
  } cases[] = {
      {"abc abd", {"abc", "abd"}, false},
      {"abc abd\n", {"abc", "abd"}, true},
      {" \t\v\f\r\n first\r\n\r\nsecond\r\n", {"first", "second"}, true},
      {"one two three four", {"one", "two"}, true},
      {"a\0b c"s, {"a\0b"s, "c"}, false},
      {"\x80\xff \x01", {"\x80\xff", "\x01"}, false},
      {"", {}, false},
      {" \n\t ", {}, false},
      {"  lonely", {"lonely"}, false},
      {"lonely \n", {"lonely"}, false},
  };
  for (const auto& c : cases) {
    for (std::size_t piece = 1; piece <= c.input.size() + 1; ++piece) {
      SCOPED_TRACE(testing::Message() << "input [" << c.input << "], pieces of " << piece);
      const Collected collected = collect(c.input, piece);
      EXPECT_EQ(collected.words, c.words);
      EXPECT_EQ(collected.done_early, c.done_early);
    }
  }
}

TEST(WordReader, TakesWordsOfAMillionBytes) {
  const std::string first(1'000'000, 'x');
  std::string second = first;
  second.back() = 'y';
  std::string input = first;
  input.append("\n").append(second).append(" rest");
  const Collected collected = collect(input, 65536);
  ASSERT_EQ(collected.words.size(), 2u);
  EXPECT_EQ(collected.words[0], first);
  EXPECT_EQ(collected.words[1], second);
  EXPECT_EQ(compare(collected.words[0], collected.words[1]), -1);
}

TEST(WordReader, IgnoresWhatComesAfterTheSecondWord) {
  WordReader reader;
  EXPECT_TRUE(reader.feed("x y "));
  EXPECT_TRUE(reader.feed("z"));
  EXPECT_EQ(reader.count(), 2u);
  EXPECT_EQ(reader.word(1), "y");
}

}  // namespace
}  // namespace lexo
