// Reading the first two words of an input that arrives in reads of any size, and comparing them
// byte by byte as the second streams in. Input that can be read once only has its first word
// held, in the memory that the reads went into, and no byte is moved after that; input that can
// be read again by position (a regular file) has no word held at all: the first word is read
// again, piece by piece, as the second is compared with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "blocks.hpp"

namespace lexo {

// Where a WordComparer puts its input; all sizes in bytes, each at least 1.
struct BufferSizes {
  std::size_t first_block = std::size_t{64} << 10;
  // Whole large pages where the system has them, so that they fill with few faults.
  std::size_t block = std::size_t{4} << 20;
  // The most that one read takes, and the most of the first word read again at once: small
  // enough that the bytes are still in the processor's cache when they are scanned, large
  // enough that reading costs few calls.
  std::size_t read = std::size_t{256} << 10;
};

// Input that can be read again by position, as a regular file can. Positions count from the
// first byte that the WordComparer took.
class Rereadable {
 public:
  // The bytes from `position` on, at most `most` of them, most > 0, where they lie in memory:
  // as many as lie together there, and none only where the input holds none at `position`.
  // They stay there until the next call. Throws on failure.
  virtual std::string_view again(std::uint64_t position, std::size_t most) = 0;

 protected:
  ~Rereadable() = default;
};

// Thrown when the input, read again, no longer holds all that was read of it.
class InputShrank : public std::runtime_error {
 public:
  InputShrank() : std::runtime_error("the file shrank while it was read") {}
};

// Reads the first two words of an input and compares them. A word is a maximal run of bytes
// that are not white space, of any length. Bytes compare as unsigned values, the first
// differing byte decides, and a proper prefix sorts first; a zero byte is a byte like any
// other.
//
// The input comes in reads: space() says where the next read goes, and arrived() takes what it
// brought. Where the first word can't be read again, it is held in blocks that the reads fill:
// a small one first, so that short words cost no more than that, then large ones; memory grows
// with the first word alone. After it, the reads share one buffer of the size of a read. Where
// it can, the reads share that one buffer from the start (or the input lies in memory, as a
// mapped file does, and is taken in place), and the comparer notes where the first word starts
// and ends; the second is then compared with the first as the input brings it again, a read at
// a time, so that memory is the same whatever the words' sizes.
class WordComparer {
 public:
  // For input that can be read once only: the first word is held.
  explicit WordComparer(const BufferSizes& sizes = {}) : sizes_(sizes) {}
  // For input that `input` reads again: no word is held.
  explicit WordComparer(Rereadable& input, const BufferSizes& sizes = {})
      : sizes_(sizes), input_(&input) {}

  // Where the next read of the input goes: at most BufferSizes::read bytes. Throws std::bad_alloc
  // when memory for it runs out. Not to be called once done().
  std::span<char> space();
  // Takes the `size` bytes that a read put at the start of the last space(), size > 0, and
  // returns how many of them were used: all of them until the second word ends, and then
  // those up to its end, after which the rest of the input is not needed. Throws what the
  // input's again() throws, and InputShrank when it brings none of the first word that it
  // held before.
  std::size_t arrived(std::size_t size);
  // Takes `bytes` of the input, not empty, that lie in memory already (a mapping of a file):
  // for input that is read again alone, as arrived() does with bytes in space().
  std::size_t arrived_in_place(std::string_view bytes);
  // Takes the end of the input, before the second word has ended. Where the input is read
  // again, checks that it still holds the last byte taken: one that no longer does has shrunk,
  // and ended early. Throws as arrived() does.
  void ended();

  // How many bytes of the input arrived() has used.
  std::uint64_t taken() const { return taken_; }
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
  bool holds_first() const { return input_ == nullptr; }
  // Takes the bytes [begin, end) of the input, as arrived() says.
  std::size_t take(const char* begin, const char* end, bool into_block);
  // Notes bytes [p, end) of the first word, which a read that went to `read` brought.
  void note_first(const char* read, const char* p, const char* end);
  // Adds bytes of the first word, from where they lie in a block.
  void hold(const char* begin, const char* end);
  // Compares bytes of the second word from `p` on with the first word, and returns where the
  // second word ends, or `end`.
  const char* compare_second(const char* p, const char* end);
  // Brings the next bytes of the first word into ahead_; false when there are none left.
  bool bring_first();

  BufferSizes sizes_;
  Rereadable* input_ = nullptr;  // none where the first word is held
  std::vector<Block> blocks_;
  std::size_t filled_ = 0;  // bytes of the last block that reads have filled
  Block reads_;             // where reads go when not into blocks
  // The first word, as runs of bytes in the blocks, none empty, where it is held.
  std::vector<std::string_view> first_;

  std::size_t words_ended_ = 0;    // 0 to 2
  bool in_word_ = false;           // the last read ended inside a word
  std::uint64_t taken_ = 0;        // bytes of the input used
  std::uint64_t first_start_ = 0;  // where the first word starts in the input
  std::uint64_t first_size_ = 0;
  // The second word is compared with ahead_, the next bytes of the first word: a run of first_
  // or a stretch of it brought again. `brought_` bytes of the first word have been in ahead_, and
  // `next_run_` is the run that comes next. Once a byte differs, or the second word runs past
  // the first, the order is decided.
  std::string_view ahead_;
  std::uint64_t brought_ = 0;
  std::size_t next_run_ = 0;
  int decided_ = 0;
};

// Feeds `bytes`, as reads of the input would bring them, until the second word ends; returns
// how many were used. For input that is in memory already.
std::size_t feed(WordComparer& words, std::string_view bytes);

}  // namespace lexo
