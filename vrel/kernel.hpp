// The vector kernels of the fast path: which ones this build has, and which this processor
// runs. The processor is asked once; the portable kernel runs everywhere, and the NEON one on
// every 64-bit ARM processor.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace vrel {

enum class Kernel { portable, avx2, avx512, neon };

inline constexpr std::array kKernels = {Kernel::portable, Kernel::avx2, Kernel::avx512,
                                        Kernel::neon};

std::string_view kernel_name(Kernel kernel);

// Whether this build has the kernel and this processor has the instructions it uses.
bool runs_here(Kernel kernel);

// The fastest kernel that runs here.
Kernel best_kernel();

// Every kernel that runs here, the portable one first.
std::vector<Kernel> kernels_here();

}  // namespace vrel
