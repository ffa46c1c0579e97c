#include "words.hpp"

#include <algorithm>
#include <cstring>

#include "bytes.hpp"

namespace lexo {

std::span<char> WordComparer::space() {
  if (words_ended_ > 0) {
    if (!rest_) rest_ = allocate(sizes_.read);
    return {rest_.get(), sizes_.read};
  }
  if (blocks_.empty() || filled_ == blocks_.back().get_deleter().size) {
    blocks_.push_back(allocate(blocks_.empty() ? sizes_.first_block : sizes_.block));
    filled_ = 0;
  }
  const std::size_t free = blocks_.back().get_deleter().size - filled_;
  return {blocks_.back().get() + filled_, std::min(free, sizes_.read)};
}

std::size_t WordComparer::arrived(std::size_t size) {
  const bool into_block = words_ended_ == 0;
  const char* const begin = into_block ? blocks_.back().get() + filled_ : rest_.get();
  const char* const end = begin + size;
  if (into_block) filled_ += size;
  const char* p = begin;
  while (!done()) {
    if (!in_word_) {
      p = find_word(p, end);
      if (p == end) break;
      in_word_ = true;
    }
    const char* word_end;
    if (words_ended_ == 0) {
      word_end = find_space(p, end);
      hold(p, word_end);
    } else {
      word_end = compare_second(p, end);
    }
    p = word_end;
    if (p == end) break;
    in_word_ = false;
    ++words_ended_;
  }
  // Until the first word starts, the block holds only white space: the next read may take it.
  if (words_ended_ == 0 && !in_word_) filled_ = 0;
  return static_cast<std::size_t>(p - begin);
}

void WordComparer::hold(const char* begin, const char* end) {
  if (begin == end) return;
  const std::size_t size = static_cast<std::size_t>(end - begin);
  if (!first_.empty() && first_.back().data() + first_.back().size() == begin)
    first_.back() = {first_.back().data(), first_.back().size() + size};
  else
    first_.emplace_back(begin, size);
}

const char* WordComparer::compare_second(const char* p, const char* end) {
  while (decided_ == 0 && p != end) {
    if (run_ == first_.size()) {
      // All of the first word matched: the second ends here too, or runs past it.
      if (is_space(static_cast<unsigned char>(*p))) return p;
      decided_ = -1;
      break;
    }
    const std::string_view first = first_[run_].substr(offset_);
    const std::size_t size = std::min(first.size(), static_cast<std::size_t>(end - p));
    const std::size_t same = common_prefix(first.data(), p, size);
    p += same;
    if (same < size) {
      // The first word holds no white space: a white space byte ends the second word, a
      // proper prefix of the first, and any other byte decides.
      if (is_space(static_cast<unsigned char>(*p))) return p;
      decided_ = static_cast<unsigned char>(first[same]) < static_cast<unsigned char>(*p) ? -1 : 1;
      break;
    }
    offset_ += same;
    if (offset_ == first_[run_].size()) {
      ++run_;
      offset_ = 0;
    }
  }
  return find_space(p, end);
}

int WordComparer::order() const {
  if (decided_ != 0) return decided_;
  return run_ < first_.size() ? 1 : 0;  // the second word is a proper prefix of the first
}

std::size_t feed(WordComparer& words, std::string_view bytes) {
  std::size_t used = 0;
  while (!bytes.empty() && !words.done()) {
    const std::span<char> space = words.space();
    const std::size_t size = std::min(space.size(), bytes.size());
    std::memcpy(space.data(), bytes.data(), size);
    used += words.arrived(size);
    bytes.remove_prefix(size);
  }
  return used;
}

}  // namespace lexo
