// Reading the first two words of an input that arrives in pieces, and comparing them byte by
// byte as the second streams in, so that only the first is ever held.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lexo {

// White space between words: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads the first two words of an input fed to it in pieces of any size, and compares them.
// A word is a maximal run of bytes that are not white space, of any length. Bytes compare as
// unsigned values, the first differing byte decides, and a proper prefix sorts first; a zero
// byte is a byte like any other.
class WordComparer {
 public:
  // Takes the next piece of the input and returns how many of its bytes were used: all of
  // them until the second word ends, and then those up to its end, after which the rest of
  // the input is not needed.
  std::size_t feed(std::string_view piece);

  // Whether the second word has ended.
  bool done() const { return words_ended_ == 2; }
  // How many words have been seen so far, 0 to 2; a word that runs to the end of the input
  // counts.
  std::size_t count() const { return words_ended_ + in_word_; }
  // -1, 0 or 1 as the first word sorts before, equal to or after the second, once count() is 2.
  int order() const;

 private:
  // Compares the next bytes of the second word with the first word.
  void compare_more(std::string_view bytes);

  std::string first_;
  std::size_t words_ended_ = 0;  // 0 to 2
  bool in_word_ = false;         // the last piece ended inside a word
  // The bytes of the second word seen so far, while they all match the first word's; once a
  // byte differs, or the second word runs past the first, the order is decided.
  std::size_t matched_ = 0;
  int decided_ = 0;
};

}  // namespace lexo
