// The buffer that the fast path reads from: the text, with room on both sides that may be read.
// The kernels read 64 bytes at a time and a token's last 16 bytes wherever it stands, so they
// look up to kPadding bytes before the text and after its end without testing where it ends.
// The bytes there are zero, which is neither a digit nor white space, so a scan stops at the
// end of the text, and a token read back from its end meets no digit of another.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace vrel {

class PaddedBuffer {
 public:
  static constexpr std::size_t kPadding = 128;

  // Room for `capacity` bytes of text, left uninitialized but for the padding before it, so
  // that a buffer costs no more than its allocation.
  explicit PaddedBuffer(std::size_t capacity)
      : bytes_(std::make_unique_for_overwrite<char[]>(kPadding + capacity + kPadding)),
        capacity_(capacity) {
    std::memset(bytes_.get(), 0, kPadding);
    seal(0);
  }

  // A buffer that holds a copy of `text`.
  static PaddedBuffer holding(std::string_view text) {
    PaddedBuffer buffer(text.size());
    text.copy(buffer.data(), text.size());
    buffer.seal(text.size());
    return buffer;
  }

  // Where the text goes: `capacity()` bytes, then the padding.
  char* data() { return bytes_.get() + kPadding; }
  const char* data() const { return bytes_.get() + kPadding; }
  std::size_t capacity() const { return capacity_; }

  // Ends the text after its first `size` bytes: the padding after them is zeroed. A size past
  // the capacity is a fault in the caller, which would let the kernels read past the buffer.
  void seal(std::size_t size) {
    if (size > capacity_) std::abort();
    std::memset(data() + size, 0, kPadding);
  }

 private:
  std::unique_ptr<char[]> bytes_;  // kPadding bytes, the text, kPadding bytes
  std::size_t capacity_;
};

}  // namespace vrel
