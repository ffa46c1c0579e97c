// The portable kernel, which every processor runs (SSE2 on x86-64, words elsewhere), and the
// choice among the kernels.
#include "plain.hpp"

#include "plain_pass.hpp"

namespace vrel {

namespace plain {

namespace {

struct Portable {
  static std::uint64_t space_bits(const char* p) { return swar::space_bits(p); }

  static Bound* add_bounds(Bound* out, std::uint64_t changes, Bound window) {
    return add_bounds_by_word(out, changes, window);
  }

  static bool read_group(const char* base, const Bound* bounds, Group& values) {
    bool plain = true;
    for (std::size_t i = 0; i < kGroupSize; ++i)
      plain &=
          swar::parse_plain_int(base + bounds[2 * i], bounds[2 * i + 1] - bounds[2 * i], values[i]);
    return plain;
  }
};

}  // namespace

const Pass kPortable = {arrange_plain_groups<Portable>, count_tokens<Portable>,
                        nth_token<Portable>};

}  // namespace plain

namespace {

const plain::Pass& pass_of(Kernel kernel) {
#if defined(__x86_64__) || defined(_M_X64)
  if (kernel == Kernel::avx512) return plain::kAvx512;
  if (kernel == Kernel::avx2) return plain::kAvx2;
#else
  static_cast<void>(kernel);
#endif
  return plain::kPortable;
}

}  // namespace

PlainRun arrange_plain_groups(const char* text, std::size_t size, std::int64_t limit,
                              LineWriter& out, Kernel kernel) {
  return pass_of(kernel).arrange_plain_groups(text, size, limit, out);
}

std::uint64_t count_tokens(const char* text, std::size_t size, bool in_token, Kernel kernel) {
  return pass_of(kernel).count_tokens(text, size, in_token);
}

const char* nth_token(const char* text, std::size_t size, bool in_token, std::uint64_t n,
                      Kernel kernel) {
  return pass_of(kernel).nth_token(text, size, in_token, n);
}

}  // namespace vrel
