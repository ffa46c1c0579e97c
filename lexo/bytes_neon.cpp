// The byte scans in NEON's registers (Advanced SIMD, which every 64-bit ARM processor has), 16
// bytes at a time.
#include "bytes_sets.hpp"

#if defined(__aarch64__) || defined(_M_ARM64)
#include <arm_neon.h>

#include <cstdint>

#include "bytes_vector.hpp"

namespace lexo {
namespace {

struct Neon {
  using Vector = uint8x16_t;
  static constexpr std::size_t kBytes = 16;
  static constexpr unsigned kBitsPerByte = 4;
  static constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

  static Vector load(const char* p) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)); }
  // '\t' to '\r' are at most 4 once '\t' is taken away, unsigned.
  static Vector space(Vector v) {
    const Vector control = vcleq_u8(vsubq_u8(v, vdupq_n_u8('\t')), vdupq_n_u8('\r' - '\t'));
    return vorrq_u8(control, vceqq_u8(v, vdupq_n_u8(' ')));
  }
  template <bool kSame>
  static void flags(Vector& out, const char* a, const char* b) {
    out = kSame ? vceqq_u8(load(a), load(b)) : space(load(a));
  }
  template <bool kEither>
  static void join(Vector& out, const Vector& x, const Vector& y) {
    out = kEither ? vorrq_u8(x, y) : vandq_u8(x, y);
  }
  static bool any_up_to_space(const char* p) {
    const Vector lowest =
        vminq_u8(vminq_u8(load(p), load(p + 16)), vminq_u8(load(p + 32), load(p + 48)));
    return vminvq_u8(lowest) <= ' ';
  }
  static std::uint64_t bits(const Vector& flags) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(flags), 4)), 0);
  }
};

}  // namespace

const ByteScans* neon_scans() {
  static constexpr ByteScans kNeon = {"neon", vector::find_space<Neon>, vector::find_word<Neon>,
                                      vector::common_prefix<Neon>};
  return &kNeon;
}

}  // namespace lexo

#else
const lexo::ByteScans* lexo::neon_scans() {
  return nullptr;
}
#endif
