// The byte scans in AVX2's registers, 32 bytes at a time, on x86 processors that have them.
#include "bytes_sets.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <cstdint>

#include "bytes_vector.hpp"

// Every function here that touches the registers is compiled for AVX2; it is only called once
// the processor is known to have it.
#define SCAN_TARGET gnu::target("avx2")

namespace lexo {
namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr std::size_t kBytes = 32;
  static constexpr unsigned kBitsPerByte = 1;
  static constexpr std::uint32_t kAllBits = 0xFFFFFFFF;

  [[SCAN_TARGET]] static Vector load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  // As for SSE2: a bias of 0x80 - '\t' takes '\t' to '\r', and only them, to -128 to -124.
  [[SCAN_TARGET]] static Vector space(Vector v) {
    const Vector biased = _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80 - '\t')));
    const Vector control = _mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + ('\r' - '\t' + 1)), biased);
    return _mm256_or_si256(control, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')));
  }
  template <bool kSame>
  [[SCAN_TARGET]] static void flags(Vector& out, const char* a, const char* b) {
    out = kSame ? _mm256_cmpeq_epi8(load(a), load(b)) : space(load(a));
  }
  template <bool kEither>
  [[SCAN_TARGET]] static void join(Vector& out, const Vector& x, const Vector& y) {
    out = kEither ? _mm256_or_si256(x, y) : _mm256_and_si256(x, y);
  }
  [[SCAN_TARGET]] static bool any_up_to_space(const char* p) {
    const Vector lowest = _mm256_min_epu8(_mm256_min_epu8(load(p), load(p + 32)),
                                          _mm256_min_epu8(load(p + 64), load(p + 96)));
    // Zero, once ' ' is taken away with saturation, where a byte is ' ' or below.
    const Vector above = _mm256_subs_epu8(lowest, _mm256_set1_epi8(' '));
    return bits(_mm256_cmpeq_epi8(above, _mm256_setzero_si256())) != 0;
  }
  [[SCAN_TARGET]] static std::uint32_t bits(const Vector& flags) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));
  }
};

[[SCAN_TARGET]] const char* find_space_avx2(const char* p, const char* end) {
  return vector::find_space<Avx2>(p, end);
}
[[SCAN_TARGET]] const char* find_word_avx2(const char* p, const char* end) {
  return vector::find_word<Avx2>(p, end);
}
[[SCAN_TARGET]] std::size_t common_prefix_avx2(const char* a, const char* b, std::size_t size) {
  return vector::common_prefix<Avx2>(a, b, size);
}

}  // namespace

// The library's probe also checks that the system saves the wide registers.
const ByteScans* avx2_scans() {
  static constexpr ByteScans kAvx2 = {"avx2", find_space_avx2, find_word_avx2, common_prefix_avx2};
  static const bool runs = __builtin_cpu_supports("avx2");
  return runs ? &kAvx2 : nullptr;
}

}  // namespace lexo
#else
const lexo::ByteScans* lexo::avx2_scans() {
  return nullptr;
}
#endif
