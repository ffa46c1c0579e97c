// The byte scans of bytes.hpp, once for each instruction set that this build has: a machine
// word of eight bytes at a time everywhere (bytes_word.cpp), and in vector registers where the
// processor has them (bytes_sse2.cpp, bytes_avx2.cpp, bytes_neon.cpp). bytes.cpp asks the
// processor once which sets it runs and takes the fastest; tests and fuzzers take each.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lexo {

struct ByteScans {
  std::string_view name;
  const char* (*find_space)(const char* p, const char* end);
  const char* (*find_word)(const char* p, const char* end);
  std::size_t (*common_prefix)(const char* a, const char* b, std::size_t size);
};

// Each set's scans, or null where this build lacks them or the processor their instructions.
const ByteScans* word_scans();  // everywhere
const ByteScans* sse2_scans();  // x86
const ByteScans* avx2_scans();  // x86
const ByteScans* neon_scans();  // 64-bit ARM

// Every set that runs here, the word-at-a-time one first and the fastest last.
std::vector<const ByteScans*> scans_here();

// The word-at-a-time scans, which the vector ones call for ranges shorter than a vector.
namespace by_word {
const char* find_space(const char* p, const char* end);
const char* find_word(const char* p, const char* end);
std::size_t common_prefix(const char* a, const char* b, std::size_t size);
}  // namespace by_word

}  // namespace lexo
