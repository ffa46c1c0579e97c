// Reading the first two words of an input that arrives in pieces, and comparing them byte by
// byte.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace lexo {

// White space between words: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// -1, 0 or 1 as `first` sorts before, equal to or after `second`. Bytes compare as unsigned
// values, the first differing byte decides, and a proper prefix sorts first. A zero byte is a
// byte like any other.
int compare(std::string_view first, std::string_view second);

// Collects the first two words of an input fed to it in pieces of any size. A word is a
// maximal run of bytes that are not white space, of any length.
class WordReader {
 public:
  // Takes the next piece of the input. Returns true once the second word has ended, when the
  // rest of the input is not needed.
  bool feed(std::string_view piece);

  // How many words have been seen so far, 0 to 2; a word that runs to the end of the input
  // counts.
  std::size_t count() const { return ended_ + in_word_; }
  const std::string& word(std::size_t i) const { return words_[i]; }

 private:
  std::array<std::string, 2> words_;
  std::size_t ended_ = 0;  // words complete so far
  bool in_word_ = false;   // the last piece ended inside a word
};

}  // namespace lexo
