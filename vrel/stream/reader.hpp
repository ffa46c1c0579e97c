// A window onto the input that holds one block at a time, so memory stays constant however
// large the input is, yet can still say on which line and column any recent byte stood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/io.hpp"
#include "base/padded.hpp"

namespace vrel {

// A place in the input, both 1-based; the column counts bytes.
struct Position {
  std::uint64_t line;
  std::uint64_t column;
  friend bool operator==(const Position&, const Position&) = default;
};

// The lines ended before a place in the input, and where the line it stands on starts.
struct LineCount {
  std::uint64_t lines_ended = 0;
  std::uint64_t line_start = 0;  // offset of the first byte after the last line end
};

// A place in the input from which a reader can start.
struct Checkpoint {
  std::uint64_t offset = 0;
  LineCount lines;
};

// The line ends among the bytes from `begin` to `end`, and the offset from `begin` just past
// the last of them (0 when there is none).
struct LineEnds {
  std::uint64_t count;
  std::size_t after_last;
};
LineEnds find_line_ends(const char* begin, const char* end);

class Reader {
 public:
  static constexpr std::size_t kDefaultBlock = std::size_t{1} << 20;
  // How many bytes head() can read ahead, whatever the block size: enough for any byte order
  // mark that vrel tells.
  static constexpr std::size_t kHeadRoom = 3;

  explicit Reader(Source& source, std::size_t block_size = kDefaultBlock);
  // A reader of a source that starts at `start`, which positions count from.
  Reader(Source& source, std::size_t block_size, Checkpoint start);

  // The unread bytes of the current block.
  const char* cursor() const { return cursor_; }
  const char* end() const { return end_; }
  void advance_to(const char* p) { cursor_ = p; }

  // The byte at the cursor, reading the next block once this one is used up, or -1 at the
  // end of the input.
  int peek() { return cursor_ != end_ || refill() ? static_cast<unsigned char>(*cursor_) : -1; }
  void advance() { ++cursor_; }
  // The first `size` bytes of the input, or all of it if it is shorter, read ahead before the
  // cursor has moved: what the input starts with, however short its reads. `size` is at most
  // kHeadRoom.
  std::string_view head(std::size_t size);
  // Moves the cursor on to `offset`, or to the end of the input if that comes first.
  void skip_to(std::uint64_t offset);

  // Where the cursor stands, as a place that a reader can start from.
  Checkpoint checkpoint() const;

  // Offset of the cursor from the start of the input.
  std::uint64_t offset() const { return consumed_ + static_cast<std::uint64_t>(cursor_ - begin()); }

  // Where `offset` stands. It must not lie ahead of the cursor, and no line end may lie
  // between it and the cursor; the start of the token under the cursor always qualifies.
  Position position_of(std::uint64_t offset) const;

 private:
  const char* begin() const { return buffer_.data(); }
  bool refill();
  // The lines ended from the start of the input up to `p` in the current block.
  LineCount lines_before(const char* p) const;

  Source& source_;
  PaddedBuffer buffer_;  // the block
  std::size_t block_size_;
  const char* cursor_;
  const char* end_;
  bool at_end_ = false;
  // What the dropped blocks held, kept for position_of.
  std::uint64_t consumed_ = 0;
  LineCount dropped_{0, 0};
};

}  // namespace vrel
