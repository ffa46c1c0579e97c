// Arranging groups of nine integers around their first value, from an input stream to an
// output stream.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "io.hpp"
#include "kernel.hpp"
#include "parallel.hpp"
#include "reader.hpp"

namespace vrel {

inline constexpr std::size_t kGroupSize = 9;
using Group = std::array<std::int32_t, kGroupSize>;
using Order = std::array<std::uint8_t, kGroupSize>;

// The output order of a group, as positions in it: the values smaller than the pivot (the
// first value) from last to first, then the pivot, then the other values from first to last.
inline Order arrange(const Group& group) {
  // Every candidate is stored and only the kept ones move the end on, so there is no branch
  // to mispredict; the spare slot takes the last candidate of the second pass if it is not kept.
  std::array<std::uint8_t, kGroupSize + 1> order;
  std::size_t end = 0;
  for (std::size_t i = kGroupSize - 1; i >= 1; --i) {
    order[end] = static_cast<std::uint8_t>(i);
    end += group[i] < group[0];
  }
  order[end++] = 0;
  for (std::size_t i = 1; i < kGroupSize; ++i) {
    order[end] = static_cast<std::uint8_t>(i);
    end += group[i] >= group[0];
  }
  Order result;
  std::memcpy(result.data(), order.data(), kGroupSize);
  return result;
}

// A fault in the input: where it is, and what was expected and found there.
struct InputError {
  Position where;
  std::string message;
};

// How groups are read. The fast path takes plain groups straight from the buffer and leaves
// the rest to the reference scanner; tests and fuzzers read with the reference scanner alone
// to check that both give the same output and the same faults.
enum class Scanner { fast, reference };

// Reads a group count and that many groups, and writes one line per group: its values in
// arranged order, each followed by a space. Stops at the first fault in the input and
// returns it, after writing the lines of all complete groups before it; what follows the
// last group is never judged. Throws SystemError when a read or a write fails. With the fast
// scanner and an input that can be read anywhere, two threads arrange the groups in chunks of
// `chunk_size` bytes. The fast path runs on `kernel`, which must run here.
std::optional<InputError> arrange_all(Source& input, Sink& output,
                                      std::size_t block_size = Reader::kDefaultBlock,
                                      Scanner scanner = Scanner::fast,
                                      std::size_t chunk_size = kDefaultChunk,
                                      Kernel kernel = best_kernel());

}  // namespace vrel
