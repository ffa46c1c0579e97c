// The fast path's functions, each run on the entry points of the kernel chosen.
#include "fast/fast_path.hpp"

namespace vrel {

FastRun arrange_groups(const char* text, std::size_t size, std::int64_t limit, LineWriter& out,
                       Kernel kernel) {
  return fast::pass_for(kernel).arrange_groups(text, size, limit, out);
}

std::uint64_t count_values(const char* text, std::size_t size, bool in_token, Kernel kernel) {
  return fast::pass_for(kernel).count_values(text, size, in_token);
}

const char* nth_value(const char* text, std::size_t size, bool in_token, std::uint64_t n,
                      Kernel kernel) {
  return fast::pass_for(kernel).nth_value(text, size, in_token, n);
}

}  // namespace vrel
