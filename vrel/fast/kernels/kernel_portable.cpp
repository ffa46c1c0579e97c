// The portable kernel, which every processor runs: white space found with SSE2 on x86-64 and
// with words elsewhere, a token at a time read from two words (swar.hpp).
#include "fast/kernels/kernel_pass.hpp"

namespace vrel::fast {

namespace {

struct Portable {
  static std::uint64_t space_bits(const char* p) { return swar::space_bits(p); }
  static std::uint64_t sign_bits(const char* p) { return swar::sign_bits(p); }

  static Bound* add_bounds(Bound* out, std::uint64_t changes, Bound window) {
    return add_bounds_by_word(out, changes, window);
  }

  // Tells the forms apart, and leaves long tokens to read_long_token, in any case: it costs
  // nothing here.
  template <ReadMode kMode>
  static unsigned read_group(const char* base, const Bound* bounds, Group& values) {
    unsigned kinds = swar::kCanonical;
    for (std::size_t i = 0; i < kGroupSize; ++i)
      kinds |= swar::read_token(base + bounds[2 * i], bounds[2 * i + 1] - bounds[2 * i], values[i]);
    return kinds;
  }
};

}  // namespace

// No target: the build's own instructions.
VREL_DEFINE_KERNEL(portable, Portable, every_processor, 0);

}  // namespace vrel::fast
