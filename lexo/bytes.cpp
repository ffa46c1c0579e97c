// The byte scans of the fastest instruction set that the processor runs, chosen at the first
// scan.
#include "bytes.hpp"

#include <array>

#include "bytes_sets.hpp"

namespace lexo {
namespace {

// Slowest first.
constexpr std::array kSets = {word_scans, sse2_scans, avx2_scans, neon_scans};

const ByteScans& chosen() {
  static const ByteScans& fastest = *scans_here().back();
  return fastest;
}

}  // namespace

std::vector<const ByteScans*> scans_here() {
  std::vector<const ByteScans*> here;
  for (const auto scans : kSets)
    if (const ByteScans* set = scans()) here.push_back(set);
  return here;
}

const char* find_space(const char* p, const char* end) {
  return chosen().find_space(p, end);
}

const char* find_word(const char* p, const char* end) {
  return chosen().find_word(p, end);
}

std::size_t common_prefix(const char* a, const char* b, std::size_t size) {
  return chosen().common_prefix(a, b, size);
}

}  // namespace lexo
