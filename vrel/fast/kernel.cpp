// The choice of kernel: each kernel's entry, from the list in kernel.hpp, says whether this
// build has it, whether this processor runs it, and how fast it is among those that do.
#include <cstddef>

#include "fast/kernel.hpp"
#include "fast/kernels/entry.hpp"

namespace vrel {

namespace fast {
// Each kernel's file defines its entry (kernels/entry.hpp).
#define VREL_DECLARE_KERNEL(name) extern const KernelEntry name##_kernel;
VREL_EACH_KERNEL(VREL_DECLARE_KERNEL)
#undef VREL_DECLARE_KERNEL
}  // namespace fast

namespace {

#define VREL_KERNEL_ENTRY(name) &fast::name##_kernel,
constexpr std::array kEntries = {VREL_EACH_KERNEL(VREL_KERNEL_ENTRY)};
#undef VREL_KERNEL_ENTRY

#define VREL_KERNEL_NAME(name) std::string_view(#name),
constexpr std::array kNames = {VREL_EACH_KERNEL(VREL_KERNEL_NAME)};
#undef VREL_KERNEL_NAME

static_assert(kEntries.size() == kKernels.size() && kNames.size() == kKernels.size());

const fast::KernelEntry& entry(Kernel kernel) {
  return *kEntries[static_cast<std::size_t>(kernel)];
}

}  // namespace

std::string_view kernel_name(Kernel kernel) {
  return kNames[static_cast<std::size_t>(kernel)];
}

bool runs_here(Kernel kernel) {
  // The processor is asked once for each kernel.
  static const auto kRuns = [] {
    std::array<bool, kKernels.size()> runs{};
    for (std::size_t i = 0; i < runs.size(); ++i)
      runs[i] = kEntries[i]->pass != nullptr && kEntries[i]->has_instructions();
    return runs;
  }();
  return kRuns[static_cast<std::size_t>(kernel)];
}

std::vector<Kernel> kernels_here() {
  std::vector<Kernel> kernels;
  for (const Kernel kernel : kKernels)
    if (runs_here(kernel)) kernels.push_back(kernel);
  return kernels;
}

Kernel best_kernel() {
  static const Kernel best = [] {
    Kernel fastest = Kernel::portable;
    for (const Kernel kernel : kKernels)
      if (runs_here(kernel) && entry(kernel).speed > entry(fastest).speed) fastest = kernel;
    return fastest;
  }();
  return best;
}

const fast::Pass& fast::pass_for(Kernel kernel) {
  const Pass* const pass = entry(kernel).pass;
  return pass != nullptr ? *pass : *portable_kernel.pass;
}

}  // namespace vrel
