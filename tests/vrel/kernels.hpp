// Tests of the fast path run on every kernel that the processor has, each named after it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fast/kernel.hpp"

namespace vrel {

class OnEachKernel : public testing::TestWithParam<Kernel> {};

inline void PrintTo(Kernel kernel, std::ostream* out) {
  *out << kernel_name(kernel);
}

inline std::string kernel_test_name(const testing::TestParamInfo<Kernel>& info) {
  return std::string(kernel_name(info.param));
}

}  // namespace vrel
