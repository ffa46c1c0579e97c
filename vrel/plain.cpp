// The choice among the kernels.
#include "plain.hpp"

namespace vrel {

namespace {

// Picks the table of functions that the three calls below forward to. Only the target's own
// kernels are tested for, so another, such as neon on x86, gets the portable table; whether the
// processor runs the kernel isn't checked here.
const plain::Pass& pass_of(Kernel kernel) {
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
  if (kernel == Kernel::avx512) return plain::kAvx512;
  if (kernel == Kernel::avx2) return plain::kAvx2;
#elif defined(__aarch64__) || defined(_M_ARM64)
  if (kernel == Kernel::neon) return plain::kNeon;
#else
  // No test reads the parameter on other targets, which compilers may warn of.
  static_cast<void>(kernel);
#endif
  return plain::kPortable;
}

}  // namespace

FastRun arrange_groups(const char* text, std::size_t size, std::int64_t limit, LineWriter& out,
                       Kernel kernel) {
  return pass_of(kernel).arrange_groups(text, size, limit, out);
}

std::uint64_t count_values(const char* text, std::size_t size, bool in_token, Kernel kernel) {
  return pass_of(kernel).count_values(text, size, in_token);
}

// With `in_token` true, "5 -3" has its value 0 at the '-', as the 5 continues an earlier token.
const char* nth_value(const char* text, std::size_t size, bool in_token, std::uint64_t n,
                      Kernel kernel) {
  return pass_of(kernel).nth_value(text, size, in_token, n);
}

}  // namespace vrel
