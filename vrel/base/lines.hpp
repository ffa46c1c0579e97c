// Groups as read, and the lines they make: the values in arranged order, each written in
// decimal and followed by a space, gathered in a large buffer before they are written.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/group.hpp"
#include "base/io.hpp"

namespace vrel {

#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";  // what a text stream writes for '\n' there
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

// Every token is copied as 16 bytes, however long it is, so the copy needs no loop.
inline constexpr std::size_t kCopy = 16;

// A group as read: its values and, for each, the text to write.
struct ReadGroup {
  Group values;
  std::array<const char*, kGroupSize> text;
  std::array<std::uint8_t, kGroupSize> length;
  // Text for values that the fast path did not take, which must be spelled anew.
  std::array<std::array<char, kCopy>, kGroupSize> spelled;
};

class LineWriter {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

  // Lines are written to `sink` once more than `capacity` bytes of them are gathered. The
  // buffer is left uninitialized: a writer that is never used costs no more than its
  // allocation.
  explicit LineWriter(Sink& sink, std::size_t capacity = kDefaultCapacity)
      : sink_(sink),
        capacity_(capacity),
        buffer_(std::make_unique_for_overwrite<char[]>(capacity + kLongestLine)) {}

  // Adds the group's line. `text` of each value must be followed by 16 readable bytes.
  void write(const ReadGroup& group) {
    write_arranged(arrange(group.values), [&group](std::size_t i) {
      return std::string_view(group.text[i], group.length[i]);
    });
  }

  // Adds a line of the tokens `token(i)` in `order`; 16 bytes from the start of each must be
  // readable. The fast path gives its tokens where they lie in its buffer.
  template <class Token>
  void write_arranged(const Order& order, Token token) {
    if (used_ > capacity_) flush();
    char* out = buffer_.get() + used_;
    for (const std::uint8_t i : order) {
      const std::string_view text = token(i);
      std::memcpy(out, text.data(), kCopy);
      out += text.size();
      *out++ = ' ';
    }
    std::memcpy(out, kLineEnd.data(), kLineEnd.size());
    used_ = static_cast<std::size_t>(out - buffer_.get()) + kLineEnd.size();
  }

  // Adds a line of the values in `order`, each written as "%d" writes it. The value of a token
  // of an optional sign and digits is written by its last digits, as many as the value has
  // (its leading zeros and '+' dropped), so they are copied from before `digits_end(i)`, the
  // end of the token of value i; the 10 bytes before that and 15 after it must be readable.
  template <class DigitsEnd>
  void write_values(const Order& order, const Group& values, DigitsEnd digits_end) {
    if (used_ > capacity_) flush();
    char* out = buffer_.get() + used_;
    for (const std::uint8_t i : order) {
      const std::int32_t value = values[i];
      *out = '-';
      out += value < 0;
      const std::uint32_t magnitude =
          value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
      const std::size_t digits = decimal_digits(magnitude);
      std::memcpy(out, digits_end(i) - digits, kCopy);
      out += digits;
      *out++ = ' ';
    }
    std::memcpy(out, kLineEnd.data(), kLineEnd.size());
    used_ = static_cast<std::size_t>(out - buffer_.get()) + kLineEnd.size();
  }

  void flush() {
    if (used_ == 0) return;
    sink_.write({buffer_.get(), used_});
    used_ = 0;
  }

 private:
  // The digits of `n` in decimal, 1 for 0. Numbers of one bit width have one count of digits
  // or, where a power of ten lies among them, two; adding the entry for the width carries
  // into the high half once `n` reaches that power. (Kendall Willets' table, from Daniel Lemire's
  // "Computing the number of digits of an integer even faster", 2021.)
  static std::size_t decimal_digits(std::uint32_t n) {
    static constexpr auto kByWidth = [] {
      std::array<std::uint64_t, 33> entries{};
      for (int width = 1; width <= 32; ++width) {
        const std::uint64_t smallest = std::uint64_t{1} << (width - 1);
        std::uint64_t digits = 1;
        std::uint64_t power = 10;  // 10^digits
        for (; power <= smallest; power *= 10)
          ++digits;
        entries[static_cast<std::size_t>(width)] =
            (digits << 32) +
            (power < (std::uint64_t{1} << 32) ? (std::uint64_t{1} << 32) - power : 0);
      }
      return entries;
    }();
    return static_cast<std::size_t>(
        (n + kByWidth[static_cast<std::size_t>(std::bit_width(n | 1))]) >> 32);
  }

  // "-2147483648 " nine times, the line end, and the overshoot of the last 16-byte copy.
  static constexpr std::size_t kLongestLine = kGroupSize * 12 + kLineEnd.size() + kCopy;

  Sink& sink_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace vrel
