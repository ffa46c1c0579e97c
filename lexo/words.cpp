// The two words: found in what each read brings, the first held or read again, and the second
// compared with it as it comes.
#include "words.hpp"

#include <algorithm>
#include <cstring>

#include "bytes.hpp"

namespace lexo {

std::span<char> WordComparer::space() {
  if (!holds_first() || words_ended_ > 0) {
    if (!reads_) reads_ = allocate(sizes_.read);
    return {reads_.get(), sizes_.read};
  }
  if (blocks_.empty() || filled_ == blocks_.back().get_deleter().size) {
    blocks_.push_back(allocate(blocks_.empty() ? sizes_.first_block : sizes_.block));
    filled_ = 0;
  }
  const std::size_t free = blocks_.back().get_deleter().size - filled_;
  return {blocks_.back().get() + filled_, std::min(free, sizes_.read)};
}

std::size_t WordComparer::arrived(std::size_t size) {
  const bool into_block = holds_first() && words_ended_ == 0;
  const char* const begin = into_block ? blocks_.back().get() + filled_ : reads_.get();
  return take(begin, begin + size, into_block);
}

std::size_t WordComparer::arrived_in_place(std::string_view bytes) {
  return take(bytes.data(), bytes.data() + bytes.size(), false);
}

std::size_t WordComparer::take(const char* begin, const char* end, bool into_block) {
  if (into_block) filled_ += static_cast<std::size_t>(end - begin);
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
      note_first(begin, p, word_end);
    } else {
      word_end = compare_second(p, end);
    }
    p = word_end;
    if (p == end) break;
    in_word_ = false;
    ++words_ended_;
  }
  // Until the first word starts, the block holds only white space: the next read may take it.
  if (into_block && words_ended_ == 0 && !in_word_) filled_ = 0;
  const auto used = static_cast<std::size_t>(p - begin);
  taken_ += used;
  return used;
}

void WordComparer::ended() {
  if (!holds_first() && taken_ > 0 && input_->again(taken_ - 1, 1).empty()) throw InputShrank();
}

void WordComparer::note_first(const char* read, const char* p, const char* end) {
  if (first_size_ == 0) first_start_ = taken_ + static_cast<std::size_t>(p - read);
  first_size_ += static_cast<std::size_t>(end - p);
  if (holds_first()) hold(p, end);
}

void WordComparer::hold(const char* begin, const char* end) {
  if (begin == end) return;
  const std::size_t size = static_cast<std::size_t>(end - begin);
  if (!first_.empty() && first_.back().data() + first_.back().size() == begin)
    first_.back() = {first_.back().data(), first_.back().size() + size};
  else
    first_.emplace_back(begin, size);
}

bool WordComparer::bring_first() {
  if (brought_ == first_size_) return false;
  if (holds_first()) {
    ahead_ = first_[next_run_++];
  } else {
    const auto most =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizes_.read, first_size_ - brought_));
    ahead_ = input_->again(first_start_ + brought_, most);
    if (ahead_.empty()) throw InputShrank();
  }
  brought_ += ahead_.size();
  return true;
}

const char* WordComparer::compare_second(const char* p, const char* end) {
  while (decided_ == 0 && p != end) {
    if (ahead_.empty() && !bring_first()) {
      // All of the first word matched: the second ends here too, or runs past it.
      if (is_space(static_cast<unsigned char>(*p))) return p;
      decided_ = -1;
      break;
    }
    const std::size_t size = std::min(ahead_.size(), static_cast<std::size_t>(end - p));
    const std::size_t same = common_prefix(ahead_.data(), p, size);
    p += same;
    if (same < size) {
      // The first word holds no white space: a white space byte ends the second word, a
      // proper prefix of the first, and any other byte decides.
      if (is_space(static_cast<unsigned char>(*p))) return p;
      decided_ = static_cast<unsigned char>(ahead_[same]) < static_cast<unsigned char>(*p) ? -1 : 1;
      break;
    }
    ahead_.remove_prefix(same);
  }
  return find_space(p, end);
}

int WordComparer::order() const {
  if (decided_ != 0) return decided_;
  // Equal, or the second word is a proper prefix of the first.
  return ahead_.empty() && brought_ == first_size_ ? 0 : 1;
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
