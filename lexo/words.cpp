#include "words.hpp"

#include <algorithm>

namespace lexo {

int compare(std::string_view first, std::string_view second) {
  // char_traits<char> compares bytes as unsigned char and stops at neither a zero byte nor
  // the end of the shorter word before checking the lengths.
  const int order = first.compare(second);
  return (order > 0) - (order < 0);
}

bool WordReader::feed(std::string_view piece) {
  const auto space = [](char c) { return is_space(static_cast<unsigned char>(c)); };
  auto p = piece.begin();
  while (ended_ < words_.size()) {
    if (!in_word_) {
      p = std::find_if_not(p, piece.end(), space);
      if (p == piece.end()) return false;
      in_word_ = true;
    }
    const auto word_end = std::find_if(p, piece.end(), space);
    words_[ended_].append(p, word_end);
    if (word_end == piece.end()) return false;
    in_word_ = false;
    ++ended_;
    p = word_end;
  }
  return true;
}

}  // namespace lexo
