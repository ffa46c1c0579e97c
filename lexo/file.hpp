// lexo's regular file on standard input, read in windows: mapped into memory where the file can
// be, so that no byte is copied, and read by position into a buffer where it can't be. One
// window moves over the input as it is scanned, and one over the first word as it is brought
// again; each is given back as it is passed, so that memory stays the same whatever the words'
// sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "words.hpp"

namespace lexo {

// The sizes of the windows, in bytes, each at least 1.
struct WindowSizes {
  // A mapped window, rounded up to whole units of the system's mapping granularity: large
  // enough that moving it costs little, small enough that what it holds in memory is small.
  std::size_t mapped = std::size_t{1} << 20;
  // A window read into a buffer, as WordComparer's reads.
  std::size_t read = BufferSizes{}.read;
};

class InputFile final : public Rereadable {
 public:
  // The file from `start` on, its offset when lexo started; positions count from there.
  // Reads by position alone where `may_map` is false.
  explicit InputFile(std::uint64_t start, const WindowSizes& sizes = {}, bool may_map = true)
      : start_(start), scan_(sizes, may_map), first_(sizes, may_map) {}

  // The bytes from `position` on, as many as the scanning window holds there; none at the
  // file's end. They stay where they are until the next call. Throws std::system_error on a
  // failed read.
  std::string_view ahead(std::uint64_t position) { return scan_.at(start_ + position, SIZE_MAX); }
  std::string_view again(std::uint64_t position, std::size_t most) override {
    return first_.at(start_ + position, most);
  }
  // Throws InputShrank where the file now holds fewer than `end` bytes from the start, or where
  // a mapped window was read after the file lost its bytes: what was read there can't be
  // trusted.
  void check_holds(std::uint64_t end) const;
  // Whether a window has been mapped, rather than read.
  bool mapped() const { return scan_.mapped() || first_.mapped(); }

 private:
  class Window {
   public:
    Window(const WindowSizes& sizes, bool may_map) : sizes_(sizes), may_map_(may_map) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() { release(); }
    // Up to `most` bytes from `offset` on, offset in the file.
    std::string_view at(std::uint64_t offset, std::size_t most);
    bool mapped() const { return ever_mapped_; }
    // Whether a mapping was read after the file lost its bytes.
    bool lost() const;

   private:
    void release();
    // Puts the window at `offset`, mapped where it can be.
    void move_to(std::uint64_t offset, std::size_t most);

    WindowSizes sizes_;
    bool may_map_;
    bool ever_mapped_ = false;
    bool lost_ = false;         // by a mapping given back
    std::uint64_t offset_ = 0;  // in the file, of the window's first byte
    const char* bytes_ = nullptr;
    std::size_t size_ = 0;
    bool is_mapping_ = false;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffer_size_ = 0;
  };

  std::uint64_t start_;
  Window scan_, first_;
};

// Reads two words from `file` into `words`, until the second one ends or the file does, and
// checks that the file still holds all that was taken. Throws as InputFile and WordComparer do.
void read_words(WordComparer& words, InputFile& file);

}  // namespace lexo
