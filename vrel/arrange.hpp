// Arranging groups of nine integers around their first value, from an input stream to an
// output stream.
#pragma once

#include <array>
#include <cstdint>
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

// The output order of a group whose values 1 to 8 are smaller than the pivot where bit 0 to 7
// of `smaller` is set: those values from last to first, then the pivot, then the others from
// first to last.
constexpr Order order_of(unsigned smaller) {
  Order order{};
  std::size_t end = 0;
  for (std::size_t i = kGroupSize - 1; i >= 1; --i)
    if ((smaller >> (i - 1) & 1) != 0) order[end++] = static_cast<std::uint8_t>(i);
  order[end++] = 0;
  for (std::size_t i = 1; i < kGroupSize; ++i)
    if ((smaller >> (i - 1) & 1) == 0) order[end++] = static_cast<std::uint8_t>(i);
  return order;
}

// The output order of a group, as positions in it: the values smaller than the pivot (the
// first value) from last to first, then the pivot, then the other values from first to last.
// Eight comparisons make an index into a table of every order, so no branch waits on them.
inline Order arrange(const Group& group) {
  static constexpr auto kOrders = [] {
    std::array<Order, 256> orders{};
    for (unsigned smaller = 0; smaller < orders.size(); ++smaller)
      orders[smaller] = order_of(smaller);
    return orders;
  }();
  unsigned smaller = 0;
  for (std::size_t i = 1; i < kGroupSize; ++i)
    smaller |= unsigned{group[i] < group[0]} << (i - 1);
  return kOrders[smaller];
}

// A fault in the input: where it is, and what was expected and found there; or, with no
// place, what makes the whole input unreadable.
struct InputError {
  std::optional<Position> where;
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
// A UTF-8 byte order mark at the start of the input is skipped; a UTF-16 text is refused
// before it is read, as a fault with no place.
std::optional<InputError> arrange_all(Source& input, Sink& output,
                                      std::size_t block_size = Reader::kDefaultBlock,
                                      Scanner scanner = Scanner::fast,
                                      std::size_t chunk_size = kDefaultChunk,
                                      Kernel kernel = best_kernel());

}  // namespace vrel
