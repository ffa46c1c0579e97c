// The vector kernels of the fast path: which ones this build has, and which this processor
// runs. The processor is asked once; the portable kernel runs everywhere, and the NEON one on
// every 64-bit ARM processor.
#pragma once

#include <array>
#include <string_view>
#include <vector>

// Every kernel, one line each, in the order that tests and benchmarks list them: X(NAME) for the
// kernel that kernel_NAME.cpp defines (see kernel_pass.hpp). Adding one is a line here, its
// file, and the file's line in CMakeLists.txt.
#define VREL_EACH_KERNEL(X) X(portable) X(avx2) X(avx512) X(neon)

namespace vrel {

#define VREL_KERNEL_ENUMERATOR(name) name,
enum class Kernel { VREL_EACH_KERNEL(VREL_KERNEL_ENUMERATOR) };
#undef VREL_KERNEL_ENUMERATOR

#define VREL_KERNEL_VALUE(name) Kernel::name,
inline constexpr std::array kKernels = {VREL_EACH_KERNEL(VREL_KERNEL_VALUE)};
#undef VREL_KERNEL_VALUE

std::string_view kernel_name(Kernel kernel);

// Whether this build has the kernel and this processor has the instructions it uses.
bool runs_here(Kernel kernel);

// The fastest kernel that runs here.
Kernel best_kernel();

// Every kernel that runs here, the portable one first.
std::vector<Kernel> kernels_here();

namespace fast {
struct Pass;  // kernels/entry.hpp
// The entry points of `kernel`, which must run here (the portable kernel's where the build
// lacks it).
const Pass& pass_for(Kernel kernel);
}  // namespace fast

}  // namespace vrel
