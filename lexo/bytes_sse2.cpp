// The byte scans in SSE2's registers, 16 bytes at a time: every x86-64 processor has them,
// and a 32-bit x86 processor is asked.
#include "bytes_sets.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>

#include <cstdint>

#include "bytes_vector.hpp"

// Every function here that touches the registers is compiled for SSE2; on 32-bit x86 it is
// only called once the processor is known to have it.
#define SCAN_TARGET gnu::target("sse2")

namespace lexo {
namespace {

struct Sse2 {
  using Vector = __m128i;
  static constexpr std::size_t kBytes = 16;
  static constexpr unsigned kBitsPerByte = 1;
  static constexpr std::uint32_t kAllBits = 0xFFFF;

  [[SCAN_TARGET]] static Vector load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  // '\t' to '\r' are the only bytes that land on -128 to -124, signed, once 0x80 - '\t' is
  // added: SSE2 compares bytes only as signed, and the bias makes one signed compare a test of
  // the unsigned range (the range check of Hacker's Delight, 4-1).
  [[SCAN_TARGET]] static Vector space(Vector v) {
    const Vector biased = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - '\t')));
    const Vector control = _mm_cmplt_epi8(biased, _mm_set1_epi8(-128 + ('\r' - '\t' + 1)));
    return _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
  }
  template <bool kSame>
  [[SCAN_TARGET]] static void flags(Vector& out, const char* a, const char* b) {
    out = kSame ? _mm_cmpeq_epi8(load(a), load(b)) : space(load(a));
  }
  template <bool kEither>
  [[SCAN_TARGET]] static void join(Vector& out, const Vector& x, const Vector& y) {
    out = kEither ? _mm_or_si128(x, y) : _mm_and_si128(x, y);
  }
  [[SCAN_TARGET]] static bool any_up_to_space(const char* p) {
    const Vector lowest =
        _mm_min_epu8(_mm_min_epu8(load(p), load(p + 16)), _mm_min_epu8(load(p + 32), load(p + 48)));
    // Zero, once ' ' is taken away with saturation, where a byte is ' ' or below.
    const Vector above = _mm_subs_epu8(lowest, _mm_set1_epi8(' '));
    return bits(_mm_cmpeq_epi8(above, _mm_setzero_si128())) != 0;
  }
  [[SCAN_TARGET]] static std::uint32_t bits(const Vector& flags) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(flags));
  }
};

[[SCAN_TARGET]] const char* find_space_sse2(const char* p, const char* end) {
  return vector::find_space<Sse2>(p, end);
}
[[SCAN_TARGET]] const char* find_word_sse2(const char* p, const char* end) {
  return vector::find_word<Sse2>(p, end);
}
[[SCAN_TARGET]] std::size_t common_prefix_sse2(const char* a, const char* b, std::size_t size) {
  return vector::common_prefix<Sse2>(a, b, size);
}

}  // namespace

const ByteScans* sse2_scans() {
  static constexpr ByteScans kSse2 = {"sse2", find_space_sse2, find_word_sse2, common_prefix_sse2};
  static const bool runs = __builtin_cpu_supports("sse2");
  return runs ? &kSse2 : nullptr;
}

}  // namespace lexo
#else
const lexo::ByteScans* lexo::sse2_scans() {
  return nullptr;
}
#endif
