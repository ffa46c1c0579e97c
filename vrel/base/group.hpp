// A group of nine values and the order its line writes them in: what the reader and the line
// writer share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

// order_of(smaller), from a table of every order.
inline Order ordered_by(unsigned smaller) {
  static constexpr auto kOrders = [] {
    std::array<Order, 256> orders{};
    for (unsigned each = 0; each < orders.size(); ++each)
      orders[each] = order_of(each);
    return orders;
  }();
  return kOrders[smaller];
}

// The output order of a group, as positions in it: the values smaller than the pivot (the
// first value) from last to first, then the pivot, then the other values from first to last.
// Eight comparisons make an index into a table of every order, so no branch waits on them.
inline Order arrange(const Group& group) {
  unsigned smaller = 0;
  for (std::size_t i = 1; i < kGroupSize; ++i)
    smaller |= unsigned{group[i] < group[0]} << (i - 1);
  return ordered_by(smaller);
}

}  // namespace vrel
