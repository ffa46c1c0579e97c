// Reading the first two words from input fed in pieces of every size, and comparing them as the
// second streams in: with the first word held, as from a pipe, and read again by position, as
// from a regular file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "words.hpp"

namespace lexo {
namespace {

using namespace std::string_literals;

// The input read again by position, as a regular file would be, from a copy that may have
// been cut short, as a file that shrinks. Keeps where each read went.
class InputAgain final : public Rereadable {
 public:
  struct Read {
    std::uint64_t position;
    std::size_t size;
  };

  explicit InputAgain(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string_view again(std::uint64_t position, std::size_t most) override {
    const std::string_view brought =
        position < bytes_.size() ? std::string_view(bytes_).substr(position, most) : "";
    reads.push_back({position, brought.size()});
    return brought;
  }

  std::vector<Read> reads;

 private:
  std::string bytes_;
};

// The first word held in memory, or read again from the input.
enum class Route { held, read_again };
constexpr Route kRoutes[] = {Route::held, Route::read_again};

std::ostream& operator<<(std::ostream& out, Route route) {
  return out << (route == Route::held ? "held" : "read again");
}

// What a comparer made of `input`, fed in pieces of `piece` bytes until it needs no more.
struct Outcome {
  std::size_t count;
  int order;             // when count is 2
  std::size_t consumed;  // bytes of the input used
  bool done;
};

Outcome feed(const std::string& input, std::size_t piece, Route route, InputAgain& again,
             const BufferSizes& sizes = {}) {
  WordComparer words = route == Route::held ? WordComparer(sizes) : WordComparer(again, sizes);
  std::size_t consumed = 0;
  for (std::size_t at = 0; at < input.size() && !words.done(); at += piece)
    consumed += lexo::feed(words, std::string_view(input).substr(at, piece));
  return {words.count(), words.count() == 2 ? words.order() : 0, consumed, words.done()};
}

Outcome feed(const std::string& input, std::size_t piece, Route route,
             const BufferSizes& sizes = {}) {
  InputAgain again(input);
  return feed(input, piece, route, again, sizes);
}

// Blocks and reads of a few bytes, so that words cross their edges everywhere.
constexpr BufferSizes kTinySizes[] = {{1, 1, 1}, {4, 4, 4}, {3, 5, 2}, {5, 2, 7}};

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
    // Pieces that split the words anywhere, and pieces of the size the program reads; blocks
    // and reads of the program's sizes, and small ones that a long word crosses a few hundred
    // times.
    for (const Route route : kRoutes) {
      for (const BufferSizes sizes : {BufferSizes{}, BufferSizes{1000, 4096, 512}}) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                        std::size_t{7}, BufferSizes{}.read, input.size()}) {
          SCOPED_TRACE(testing::Message()
                       << "[" << c.first.substr(0, 20) << "] against [" << c.second.substr(0, 20)
                       << "], " << route << ", pieces of " << piece << ", blocks of " << sizes.block
                       << ", reads of " << sizes.read);
          const Outcome outcome = feed(input, piece, route, sizes);
          EXPECT_EQ(outcome.count, 2u);
          EXPECT_EQ(outcome.order, c.expected);
        }
      }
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
  std::vector<BufferSizes> all_sizes = {BufferSizes{}};
  all_sizes.insert(all_sizes.end(), std::begin(kTinySizes), std::end(kTinySizes));
  for (const auto& c : cases) {
    for (const Route route : kRoutes) {
      for (const BufferSizes sizes : all_sizes) {
        for (std::size_t piece = 1; piece <= c.input.size() + 1; ++piece) {
          SCOPED_TRACE(testing::Message()
                       << "input [" << c.input << "], " << route << ", pieces of " << piece
                       << ", blocks of " << sizes.first_block << " then " << sizes.block
                       << ", reads of " << sizes.read);
          const Outcome outcome = feed(c.input, piece, route, sizes);
          EXPECT_EQ(outcome.count, c.count);
          EXPECT_EQ(outcome.order, c.order);
          EXPECT_EQ(outcome.consumed, c.consumed);
          EXPECT_EQ(outcome.done, c.done);
        }
      }
    }
  }
}

// A first word that ends at a buffer's end, a byte before it or a byte after, against a second
// word that is shorter, equal, longer, or differs in the last byte either way; white space
// before the first word, or none, moves it in its buffer. The buffers' ends are the blocks'
// where the first word is held, and the reads' where it is read again: both those of the
// input and those of the first word read again. A word read again is read in order, once
// at most, and nothing else is.
TEST(WordComparer, ComparesWordsAcrossBufferEdges) {
  for (const Route route : kRoutes) {
    for (const BufferSizes sizes : kTinySizes) {
      for (std::size_t buffers = 0; buffers < 3; ++buffers) {
        const std::size_t edge = route == Route::held ? sizes.first_block + buffers * sizes.block
                                                      : (buffers + 1) * sizes.read;
        for (const std::size_t length : {edge - 1, edge, edge + 1}) {
          if (length == 0) continue;
          std::string first(length, ' ');
          for (std::size_t i = 0; i < length; ++i)
            first[i] = static_cast<char>('b' + i % 24);
          std::string lower = first, higher = first;
          --lower.back();
          ++higher.back();
          const struct {
            std::string second;
            int expected;
          } seconds[] = {
              {first.substr(0, length - 1), 1},
              {first, 0},
              {first + "a", -1},
              {lower, 1},
              {higher, -1},
          };
          for (const auto& [second, expected] : seconds) {
            if (second.empty()) continue;  // no shorter word than one byte
            for (const std::string lead : {"", " "}) {
              std::string input = lead;
              input.append(first).append("\n").append(second).append(" rest");
              for (std::size_t piece = 1; piece <= input.size(); ++piece) {
                SCOPED_TRACE(testing::Message()
                             << "[" << lead << first << "] against [" << second << "], " << route
                             << ", pieces of " << piece << ", blocks of " << sizes.first_block
                             << " then " << sizes.block << ", reads of " << sizes.read);
                InputAgain again(input);
                const Outcome outcome = feed(input, piece, route, again, sizes);
                EXPECT_EQ(outcome.count, 2u);
                EXPECT_EQ(outcome.order, expected);
                EXPECT_EQ(outcome.consumed, input.size() - 5);
                EXPECT_TRUE(outcome.done);
                std::uint64_t next = lead.size();
                for (const InputAgain::Read read : again.reads) {
                  EXPECT_EQ(read.position, next);
                  EXPECT_LE(read.size, sizes.read);
                  next += read.size;
                }
                EXPECT_LE(next, lead.size() + length);
              }
            }
          }
        }
      }
    }
  }
}

// A file cut short while it is read: its reads end early, and it no longer holds all that was
// read of it. That is reported rather than answered, whether the first word read again comes
// short or the file ends before the second word does; a cut after all that was needed changes
// nothing.
TEST(WordComparer, ReportsAFileCutShort) {
  const std::string input = " first-word first-word rest";
  constexpr std::size_t kFirstEnd = 11, kSecondEnd = 22;
  for (std::size_t read_to = 0; read_to <= input.size(); ++read_to) {
    for (std::size_t cut = 0; cut <= read_to; ++cut) {
      for (std::size_t read = 1; read <= 12; ++read) {
        SCOPED_TRACE(testing::Message() << "read to " << read_to << " of a file cut at " << cut
                                        << ", reads of " << read);
        InputAgain again(input.substr(0, cut));
        WordComparer words(again, {1, 1, read});
        const auto run = [&] {
          feed(words, std::string_view(input).substr(0, read_to));
          if (!words.done()) words.ended();
        };
        const std::size_t needed = read_to > kSecondEnd ? kFirstEnd : read_to;
        if (cut < needed) {
          EXPECT_THROW(run(), InputShrank);
        } else {
          EXPECT_NO_THROW(run());
          if (read_to > kSecondEnd) {
            EXPECT_EQ(words.order(), 0);
          }
        }
      }
    }
  }
}

TEST(WordComparer, TakesNothingMoreOnceDone) {
  for (const Route route : kRoutes) {
    SCOPED_TRACE(testing::Message() << route);
    InputAgain again("x y z");
    WordComparer words = route == Route::held ? WordComparer() : WordComparer(again);
    EXPECT_EQ(feed(words, "x y "), 3u);
    EXPECT_TRUE(words.done());
    EXPECT_EQ(feed(words, "z"), 0u);
    EXPECT_EQ(words.count(), 2u);
    EXPECT_EQ(words.order(), -1);
  }
}

}  // namespace
}  // namespace lexo
