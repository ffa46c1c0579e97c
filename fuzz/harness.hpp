// What the fuzz targets share: a check of a property that stays on in every build type, and
// the block and read sizes that a vrel target takes from its input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// Ends the run when a property does not hold, so that libFuzzer keeps the input that broke it.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

// How a vrel::Reader takes its input: blocks of `block` bytes, filled by reads of at most
// `chunk` bytes. Each size is from 1 to 8192, about as likely to be under 64 as over, so that block
// boundaries fall inside tokens and groups as often as whole groups fit in a block.
struct Split {
  std::size_t block;
  std::size_t chunk;
};

inline std::size_t take_size(FuzzedDataProvider& input) {
  const std::size_t low = std::size_t{1} << input.ConsumeIntegralInRange(0, 12);
  return input.ConsumeIntegralInRange(low, 2 * low);
}

inline Split take_split(FuzzedDataProvider& input) {
  const std::size_t block = take_size(input);
  return {block, take_size(input)};
}
