// Reading the first two words of an input that arrives in reads of any size, and comparing them
// byte by byte as the second streams in, so that only the first is ever held. The reads go
// straight into the memory that holds the first word, and no byte is moved after that.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "blocks.hpp"

namespace lexo {

// Where a WordComparer puts its input; all sizes in bytes, each at least 1.
struct BufferSizes {
  std::size_t first_block = std::size_t{64} << 10;
  // Whole large pages where the system has them, so that they fill with few faults.
  std::size_t block = std::size_t{4} << 20;
  // The most that one read takes: small enough that the bytes are still in the processor's
  // cache when they are scanned, large enough that reading costs few calls.
  std::size_t read = std::size_t{256} << 10;
};

// Reads the first two words of an input and compares them. A word is a maximal run of bytes
// that are not white space, of any length. Bytes compare as unsigned values, the first
// differing byte decides, and a proper prefix sorts first; a zero byte is a byte like any
// other.
//
// The input comes in reads: space() says where the next read goes, and arrived() takes what it
// brought. The first word is held in blocks that the reads fill: a small one first, so that
// short words cost no more than that, then large ones; memory grows with the first word alone.
// After it, the reads share one buffer of the size of a read.
class WordComparer {
 public:
  explicit WordComparer(const BufferSizes& sizes = {}) : sizes_(sizes) {}

  // Where the next read of the input goes: at most BufferSizes::read bytes. Throws std::bad_alloc
  // when memory for it runs out. Not to be called once done().
  std::span<char> space();
  // Takes the `size` bytes that a read put at the start of the last space(), size > 0, and
  // returns how many of them were used: all of them until the second word ends, and then
  // those up to its end, after which the rest of the input is not needed.
  std::size_t arrived(std::size_t size);

  // Whether the second word has ended.
  bool done() const { return words_ended_ == 2; }
  // How many words have been seen so far, 0 to 2; a word that runs to the end of the input
  // counts.
  std::size_t count() const { return words_ended_ + in_word_; }
  // -1, 0 or 1 as the first word sorts before, equal to or after the second, once count() is 2.
  int order() const;

 private:
  struct Release {
    std::size_t size;
    void operator()(char* block) const noexcept { release_block(block, size); }
  };
  using Block = std::unique_ptr<char[], Release>;

  static Block allocate(std::size_t size) { return Block(allocate_block(size), Release{size}); }
  // Adds bytes of the first word, from where they lie in a block.
  void hold(const char* begin, const char* end);
  // Compares bytes of the second word from `p` on with the first word, and returns where the
  // second word ends, or `end`.
  const char* compare_second(const char* p, const char* end);

  BufferSizes sizes_;
  std::vector<Block> blocks_;
  std::size_t filled_ = 0;  // bytes of the last block that reads have filled
  Block rest_;              // where reads go once the first word has ended
  // The first word, as runs of bytes in the blocks, none empty.
  std::vector<std::string_view> first_;

  std::size_t words_ended_ = 0;  // 0 to 2
  bool in_word_ = false;         // the last read ended inside a word
  // Where the next byte of the second word is compared with the first word: a run of first_
  // and an offset in it. Once a byte differs, or the second word runs past the first, the
  // order is decided.
  std::size_t run_ = 0;
  std::size_t offset_ = 0;
  int decided_ = 0;
};

// Feeds `bytes`, as reads of the input would bring them, until the second word ends; returns
// how many were used. For input that is in memory already.
std::size_t feed(WordComparer& words, std::string_view bytes);

}  // namespace lexo
