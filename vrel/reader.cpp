/*
 * Serves input a block at a time and turns byte offsets into lines and columns. A refill
 * overwrites the block, so its line ends are first added to running totals.
 */
#include "reader.hpp"

#include <algorithm>
#include <cstring>

namespace vrel {

std::size_t MemorySource::read(std::span<char> buffer) {
  const std::size_t n = std::min({buffer.size(), chunk_, rest_.size()});
  std::memcpy(buffer.data(), rest_.data(), n);
  rest_.remove_prefix(n);
  return n;
}

Reader::Reader(Source& source, std::size_t block_size)
    : source_(source), buffer_(block_size + kPadding), block_size_(block_size) {
  cursor_ = end_ = begin();
}

Reader::LineCount Reader::lines_before(const char* p) const {
  const char* after_last =
      std::find(std::make_reverse_iterator(p), std::make_reverse_iterator(begin()), '\n').base();
  // No line end precedes p in this block, so its line began earlier.
  if (after_last == begin()) return dropped_;
  return {dropped_.lines_ended + static_cast<std::uint64_t>(std::count(begin(), after_last, '\n')),
          consumed_ + static_cast<std::uint64_t>(after_last - begin())};
}

bool Reader::refill() {
  if (at_end_) return false;
  // Must precede the change to consumed_, which lines_before takes as the offset of the block's
  // first byte.
  dropped_ = lines_before(end_);
  consumed_ += static_cast<std::uint64_t>(end_ - begin());

  const std::size_t n = source_.read({buffer_.data(), block_size_});
  cursor_ = begin();
  end_ = begin() + n;
  std::memset(buffer_.data() + n, 0, kPadding);
  at_end_ = n == 0;
  return !at_end_;
}

Position Reader::position_of(std::uint64_t offset) const {
  // The offset must lie on the cursor's line: if that starts at 10, offset 12 is column 3.
  const LineCount before = lines_before(cursor_);
  return {before.lines_ended + 1, offset - before.line_start + 1};
}

}  // namespace vrel
