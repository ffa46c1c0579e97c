// The benchmark's input: a count, then groups of nine values, one group a line. About a third
// of the values lie anywhere in the 32-bit range and the rest are small, so numbers of every
// length occur in random order. The same count always gives the same bytes.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace vrel::bench {

// What a group of this mix takes on average, measured: it turns a size into a count.
inline constexpr std::uint64_t kAverageGroupBytes = 59;

class Workload {
 public:
  // Appends the next group, as a line, to `text`.
  void append_group(std::string& text) {
    char number[16];
    for (int i = 0; i < 9; ++i) {
      const std::uint64_t r = next();
      const auto value = r % 3 == 0 ? static_cast<std::int32_t>(r >> 32)
                                    : static_cast<std::int32_t>((r >> 32) % 1999) - 999;
      text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
      text += i < 8 ? ' ' : '\n';
    }
  }

 private:
  // splitmix64: small, fast, and the same on every platform, unlike the standard distributions.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }

  std::uint64_t state_ = 20261212;
};

// A whole input of `groups` groups, for benchmarks that work in memory.
inline std::string make_input(std::uint64_t groups) {
  std::string text = std::to_string(groups) + '\n';
  Workload workload;
  for (std::uint64_t g = 0; g < groups; ++g)
    workload.append_group(text);
  return text;
}

}  // namespace vrel::bench
