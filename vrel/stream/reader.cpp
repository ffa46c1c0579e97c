// The reader's blocks: each read into a padded buffer, and the line ends counted in the blocks
// it drops, so that a place in the input can still be named by line and column.
#include "stream/reader.hpp"

#include <algorithm>
#include <cstring>

namespace vrel {

std::size_t MemorySource::read(std::span<char> buffer) {
  const std::size_t n = read_at(read_, buffer);
  read_ += n;
  return n;
}

std::size_t MemorySource::read_at(std::uint64_t offset, std::span<char> buffer) {
  if (offset >= text_.size()) return 0;
  const std::size_t n =
      std::min({buffer.size(), chunk_, static_cast<std::size_t>(text_.size() - offset)});
  std::memcpy(buffer.data(), text_.data() + offset, n);
  return n;
}

Reader::Reader(Source& source, std::size_t block_size)
    : source_(source), buffer_(std::max(block_size, kHeadRoom)), block_size_(block_size) {
  cursor_ = end_ = begin();
}

Reader::Reader(Source& source, std::size_t block_size, Checkpoint start)
    : Reader(source, block_size) {
  consumed_ = start.offset;
  dropped_ = start.lines;
}

void Reader::skip_to(std::uint64_t offset) {
  while (this->offset() < offset && (cursor_ != end_ || refill()))
    cursor_ +=
        static_cast<std::size_t>(std::min<std::uint64_t>(end_ - cursor_, offset - this->offset()));
}

std::string_view Reader::head(std::size_t size) {
  char* const block = buffer_.data();
  std::size_t held = static_cast<std::size_t>(end_ - begin());
  while (held < size && !at_end_) {
    const std::size_t n = source_.read({block + held, std::max(block_size_, kHeadRoom) - held});
    held += n;
    at_end_ = n == 0;
  }
  end_ = block + held;
  buffer_.seal(held);
  return {cursor_, std::min(size, held)};
}

namespace {

// Counts line ends in byte-sized lanes, which compilers turn into vector compares, and empties
// the lanes before they can overflow; std::count, with its wide counter, is ten times slower.
[[gnu::always_inline]] inline std::uint64_t count_line_ends(const char* p, const char* end) {
  constexpr std::size_t kLanes = 16;
  constexpr std::size_t kRounds = 255;  // what a byte lane can count
  std::uint64_t total = 0;
  while (static_cast<std::size_t>(end - p) >= kLanes * kRounds) {
    std::uint8_t lanes[kLanes] = {};
    for (std::size_t round = 0; round < kRounds; ++round, p += kLanes)
      for (std::size_t i = 0; i < kLanes; ++i)
        lanes[i] += p[i] == '\n';
    for (const std::uint8_t lane : lanes)
      total += lane;
  }
  for (; p != end; ++p)
    total += *p == '\n';
  return total;
}

#if defined(__i386__) && !defined(__SSE2__)
// 32-bit x86 builds may not assume SSE2, without which the lanes are counted a byte at a time,
// nine times slower: the processor is asked.
[[gnu::target("sse2")]] std::uint64_t count_line_ends_sse2(const char* p, const char* end) {
  return count_line_ends(p, end);
}
std::uint64_t count_line_ends_here(const char* p, const char* end) {
  static const bool sse2 = __builtin_cpu_supports("sse2");
  return sse2 ? count_line_ends_sse2(p, end) : count_line_ends(p, end);
}
#else
std::uint64_t count_line_ends_here(const char* p, const char* end) {
  return count_line_ends(p, end);
}
#endif

}  // namespace

LineEnds find_line_ends(const char* begin, const char* end) {
  const char* after_last =
      std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), '\n').base();
  return {count_line_ends_here(begin, after_last), static_cast<std::size_t>(after_last - begin)};
}

LineCount Reader::lines_before(const char* p) const {
  const LineEnds ends = find_line_ends(begin(), p);
  if (ends.count == 0) return dropped_;
  return {dropped_.lines_ended + ends.count, consumed_ + ends.after_last};
}

bool Reader::refill() {
  if (at_end_) return false;
  dropped_ = lines_before(end_);
  consumed_ += static_cast<std::uint64_t>(end_ - begin());

  char* const block = buffer_.data();
  const std::size_t n = source_.read({block, block_size_});
  cursor_ = begin();
  end_ = begin() + n;
  buffer_.seal(n);
  at_end_ = n == 0;
  return !at_end_;
}

Checkpoint Reader::checkpoint() const {
  return {offset(), lines_before(cursor_)};
}

Position Reader::position_of(std::uint64_t offset) const {
  const LineCount before = lines_before(cursor_);
  return {before.lines_ended + 1, offset - before.line_start + 1};
}

}  // namespace vrel
