#include "words.hpp"

#include <algorithm>

namespace lexo {

std::size_t WordComparer::feed(std::string_view piece) {
  const auto space = [](char c) { return is_space(static_cast<unsigned char>(c)); };
  auto p = piece.begin();
  while (!done()) {
    if (!in_word_) {
      p = std::find_if_not(p, piece.end(), space);
      if (p == piece.end()) break;
      in_word_ = true;
    }
    const auto word_end = std::find_if(p, piece.end(), space);
    const std::string_view bytes(p, word_end);
    if (words_ended_ == 0)
      first_.append(bytes);
    else
      compare_more(bytes);
    p = word_end;
    if (word_end == piece.end()) break;
    in_word_ = false;
    ++words_ended_;
  }
  return static_cast<std::size_t>(p - piece.begin());
}

void WordComparer::compare_more(std::string_view bytes) {
  if (decided_ != 0) return;
  const std::string_view rest = std::string_view(first_).substr(matched_);
  const std::size_t common = std::min(rest.size(), bytes.size());
  // char_traits<char> compares bytes as unsigned char and stops at no zero byte.
  const int order = rest.substr(0, common).compare(bytes.substr(0, common));
  if (order != 0)
    decided_ = order < 0 ? -1 : 1;
  else if (bytes.size() > common)
    decided_ = -1;  // the first word is a proper prefix of the second
  else
    matched_ += common;
}

int WordComparer::order() const {
  if (decided_ != 0) return decided_;
  return matched_ < first_.size() ? 1 : 0;  // the second word is a proper prefix of the first
}

}  // namespace lexo
