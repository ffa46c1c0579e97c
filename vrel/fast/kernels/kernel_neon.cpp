// The NEON kernel (Advanced SIMD, which every 64-bit ARM processor has), a token at a time in
// a 16-byte register, four at a time in the last steps of the ladder.
//
// White space, and signs: four registers loaded byte by byte in turn (byte i of the window in
// register i % 4), each byte compared with a table's entry for its low four bits, and the four
// comparisons folded by shifts and inserts into a mask with a bit per byte. Bounds: a table
// gives the offsets of the set bits of each byte of that mask (kSetBits). Tokens: each register
// takes the 16 bytes that end with one token, its last digit in the register's last byte; the
// token's length, compared with each byte's place, marks its bytes and its first byte (none of a
// token of 16 bytes or more, when read_long_token reads it). The digits' values, all else zeroed,
// are gathered in a running maximum, which finds any byte that is not a digit, a sign where none
// may stand, and, with one taken from the first digit, a leading zero. Values: the ladder of the
// other kernels, pairs (x10), fours (x100), eights (x10000) by widening multiplies and pairwise
// adds, then the top eight digits x10^8 added in 32 bits, exact for every value below 22 x 10^8;
// then the sign, and a test that the value fits 32 bits.
#include "fast/kernels/kernel_pass.hpp"

#if defined(__aarch64__) || defined(_M_ARM64)
#include <arm_neon.h>

namespace vrel::fast {

namespace {

// Classifying bytes: white space and signs as masks with a bit per byte, and the bounds of
// tokens from them.
struct NeonBytes {
  // Bit i set when p[i], of the 64 bytes at p, is the byte that `kOf` gives for its low four
  // bits. An entry that no byte may match has other low bits: 0, or 1 for 0.
  static std::uint64_t bits_of(const char* p, const std::array<std::uint8_t, 16>& kOf) {
    const uint8x16_t table = vld1q_u8(kOf.data());
    const uint8x16x4_t bytes = vld4q_u8(reinterpret_cast<const std::uint8_t*>(p));
    const auto match = [table](uint8x16_t b) {
      return vceqq_u8(vqtbl1q_u8(table, vandq_u8(b, vdupq_n_u8(0x0F))), b);
    };
    // Byte i of each register gathers the bits of bytes 4i to 4i + 3, twice over, as
    // [s3 s2 s1 s0 s3 s2 s1 s0]; a narrowing shift then takes four bits from each of two
    // neighbours, eight bytes' bits in each byte of the mask.
    const uint8x16_t low = vsriq_n_u8(match(bytes.val[1]), match(bytes.val[0]), 1);
    const uint8x16_t high = vsriq_n_u8(match(bytes.val[3]), match(bytes.val[2]), 1);
    const uint8x16_t four = vsriq_n_u8(high, low, 2);
    const uint8x16_t twice = vsriq_n_u8(four, four, 4);
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(twice), 4)), 0);
  }

  // ' ' for 0, '\t' to '\r' for 9 to 13.
  static std::uint64_t space_bits(const char* p) {
    static constexpr std::array<std::uint8_t, 16> kSpaceOf = {
        ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0};
    return bits_of(p, kSpaceOf);
  }

  // '+' for 11, '-' for 13.
  static std::uint64_t sign_bits(const char* p) {
    static constexpr std::array<std::uint8_t, 16> kSignOf = {1, 0, 0, 0,   0, 0,   0, 0,
                                                             0, 0, 0, '+', 0, '-', 0, 0};
    return bits_of(p, kSignOf);
  }

  // A byte of the mask at a time: a table gives the offsets of its set bits as bounds, which
  // are moved to the byte's place in the window and written eight at a time.
  static Bound* add_bounds(Bound* out, std::uint64_t changes, Bound window) {
    const SetBits<Bound>& table = kSetBits<Bound>;
    uint32x4_t place = vdupq_n_u32(window);
    for (std::size_t byte = 0; byte < 8; ++byte, changes >>= 8) {
      const std::size_t bits = changes & 0xFF;
      uint32x4x2_t bounds = vld1q_u32_x2(table.offsets[bits].data());
      bounds.val[0] = vaddq_u32(bounds.val[0], place);
      bounds.val[1] = vaddq_u32(bounds.val[1], place);
      vst1q_u32_x2(out, bounds);
      out += table.counts[bits];
      place = vaddq_u32(place, vdupq_n_u32(8));
    }
    return out;
  }
};

// Byte j of a register holds 16 - j, but the last byte 0: a token of that many bytes or more
// covers byte j, and starts at the byte where they are equal. A token is never 0 bytes long,
// so its only byte is never taken for its first, which might be a sign: alone it is never a
// sign, and "0" has no leading zero.
constexpr std::array<std::uint8_t, 16> kPlaces = {16, 15, 14, 13, 12, 11, 10, 9,
                                                  8,  7,  6,  5,  4,  3,  2,  0};

// Every digit byte is at most 9 in a running maximum; anything above marks a fault.
constexpr std::uint8_t kLargestDigit = 9;

// Reading tokens: a group's values, and what kinds of token it holds, from its bounds.
struct NeonTokens {
  // The lengths of the group's tokens, saturated at 255: token i in byte i, the last one in
  // byte 11.
  static uint8x16_t lengths(const Bound* bounds) {
    const uint32x4x2_t first = vld2q_u32(bounds);  // starts, then ends, of tokens 0 to 3
    const uint32x4x2_t next = vld2q_u32(bounds + 8);
    const uint32x4x2_t last = vld2q_u32(bounds + 10);  // tokens 5 to 8
    const uint16x8_t eight = vqmovn_high_u32(vqmovn_u32(vsubq_u32(first.val[1], first.val[0])),
                                             vsubq_u32(next.val[1], next.val[0]));
    const uint16x4_t four = vqmovn_u32(vsubq_u32(last.val[1], last.val[0]));
    return vqmovn_high_u16(vqmovn_u16(eight), vcombine_u16(four, four));
  }

  // What read_token finds in one token.
  struct Token {
    uint8x16_t digits;  // the values of its digits, in their places; zero elsewhere
    uint8x16_t minus;   // all ones at a leading '-'
  };

  // Reads token `kToken` of the group, whose length is byte `kLane` of `lengths` and whose
  // bounds are offsets from 16 bytes after `before`, and adds to the running maxima `unread`
  // and `respelled` what it found (above 9: a fault, or a token that is not canonical), or, with
  // ReadMode::canonical_only, to `unread` alone. With ReadMode::long_apart, a token of 16 bytes or
  // more has no bytes marked, so that it finds nothing and its value is 0, which read_long_token
  // sets.
  template <ReadMode kMode, std::size_t kToken, int kLane>
  static Token read_token(const char* before, const Bound* bounds, uint8x16_t lengths,
                          uint8x16_t& unread, uint8x16_t& respelled) {
    constexpr bool kAnyForm = kMode != ReadMode::canonical_only;
    const uint8x16_t length = vdupq_laneq_u8(lengths, kLane);
    const uint8x16_t places = vld1q_u8(kPlaces.data());
    constexpr bool kLong = kMode == ReadMode::long_apart;
    const uint8x16_t token =
        kLong ? vandq_u8(vcgeq_u8(length, places), vcltq_u8(length, vdupq_n_u8(16)))
              : vcgeq_u8(length, places);
    const uint8x16_t first =
        kLong ? vandq_u8(vceqq_u8(length, places), token) : vceqq_u8(length, places);
    const uint8x16_t text =
        vld1q_u8(reinterpret_cast<const std::uint8_t*>(before + bounds[2 * kToken + 1]));

    const uint8x16_t values = vandq_u8(vsubq_u8(text, vdupq_n_u8('0')), token);
    const uint8x16_t minus = vceqq_u8(text, vdupq_n_u8('-'));
    const uint8x16_t sign =
        vandq_u8(kAnyForm ? vorrq_u8(minus, vceqq_u8(text, vdupq_n_u8('+'))) : minus, first);
    const uint8x16_t digits = vbicq_u8(values, sign);
    // The first digit: the first byte, or the one after a sign; one less than a leading '0'
    // is 255.
    const uint8x16_t first_digit =
        vorrq_u8(vbicq_u8(first, sign), vextq_u8(vdupq_n_u8(0), sign, 15));
    if constexpr (kAnyForm) {
      const uint8x16_t leading_minus = vandq_u8(minus, first);
      unread = vmaxq_u8(unread, digits);
      // A '+' stays in, and is above 9: a token with one is respelled, never kPlusCanonical, as
      // writing a group's values anew costs here about what copying its tokens past their '+' does.
      respelled = vmaxq_u8(respelled, vaddq_u8(vbicq_u8(values, leading_minus), first_digit));
      return {digits, leading_minus};
    } else {
      unread = vmaxq_u8(unread, vaddq_u8(digits, first_digit));
      return {digits, sign};
    }
  }

  // The values of four tokens, with their signs; adds to `unread` those out of range.
  static int32x4_t values_of(Token a, Token b, Token c, Token d, uint8x16_t& unread) {
    static constexpr std::array<std::uint8_t, 16> kTens = {10, 1, 10, 1, 10, 1, 10, 1,
                                                           10, 1, 10, 1, 10, 1, 10, 1};
    static constexpr std::array<std::uint8_t, 16> kHundreds = {100, 1, 100, 1, 100, 1, 100, 1,
                                                               100, 1, 100, 1, 100, 1, 100, 1};
    static constexpr std::array<std::uint16_t, 8> kTenThousands = {10000, 1, 10000, 1,
                                                                   10000, 1, 10000, 1};
    const uint8x16_t tens = vld1q_u8(kTens.data());
    const uint8x16_t hundreds = vld1q_u8(kHundreds.data());
    const uint16x8_t ten_thousands = vld1q_u16(kTenThousands.data());
    // Two tokens' sixteen digits become their eights: [a's first eight, a's last eight, b's...].
    const auto eights = [&](uint8x16_t x, uint8x16_t y) {
      const uint8x16_t pairs = vpaddq_u8(vmulq_u8(x, tens), vmulq_u8(y, tens));
      const uint16x8_t fours = vpaddq_u16(vmull_u8(vget_low_u8(pairs), vget_low_u8(hundreds)),
                                          vmull_high_u8(pairs, hundreds));
      return vpaddq_u32(vmull_u16(vget_low_u16(fours), vget_low_u16(ten_thousands)),
                        vmull_high_u16(fours, ten_thousands));
    };
    const uint32x4_t ab = eights(a.digits, b.digits);
    const uint32x4_t cd = eights(c.digits, d.digits);
    const uint32x4_t high = vuzp1q_u32(ab, cd);
    const uint32x4_t magnitude = vmlaq_u32(vuzp2q_u32(ab, cd), high, vdupq_n_u32(100'000'000));
    // A token is negative when its mask of a leading '-' has a byte set; pairwise sums gather
    // each token's 16 bytes into 4.
    const uint8x16_t minus = vpaddq_u8(vpaddq_u8(a.minus, b.minus), vpaddq_u8(c.minus, d.minus));
    const uint32x4_t negative = vtstq_u32(vreinterpretq_u32_u8(minus), vreinterpretq_u32_u8(minus));
    // 2^31 for a negative value, one less for the others; the magnitude is exact when the top
    // eight digits are 21 or less.
    const uint32x4_t largest = vsubq_u32(vdupq_n_u32(INT32_MAX), negative);
    const uint32x4_t too_large =
        vorrq_u32(vcgtq_u32(high, vdupq_n_u32(21)), vcgtq_u32(magnitude, largest));
    unread = vmaxq_u8(unread, vreinterpretq_u8_u32(too_large));
    return vreinterpretq_s32_u32(vsubq_u32(veorq_u32(magnitude, negative), negative));
  }

  template <ReadMode kMode>
  static unsigned read_group(const char* base, const Bound* bounds, Group& values) {
    const uint8x16_t lengths = NeonTokens::lengths(bounds);
    // Tokens of 16 bytes and more are too long for a register: above 9 once 6 is taken away,
    // unless read_long_token reads them.
    uint8x16_t unread =
        kMode == ReadMode::long_apart ? vdupq_n_u8(0) : vqsubq_u8(lengths, vdupq_n_u8(6));
    uint8x16_t respelled = vdupq_n_u8(0);
    // The 16 bytes that end with a token start here plus its end.
    const char* const before = base - 16;
    const auto read = [&]<std::size_t kToken, int kLane = static_cast<int>(kToken)>() {
      return read_token<kMode, kToken, kLane>(before, bounds, lengths, unread, respelled);
    };
    vst1q_s32(values.data(),
              values_of(read.template operator()<0>(), read.template operator()<1>(),
                        read.template operator()<2>(), read.template operator()<3>(), unread));
    vst1q_s32(values.data() + 4,
              values_of(read.template operator()<4>(), read.template operator()<5>(),
                        read.template operator()<6>(), read.template operator()<7>(), unread));
    const Token last = read.template operator()<8, 11>();
    values[8] = vgetq_lane_s32(values_of(last, last, last, last, unread), 0);
    const bool long_token = kMode == ReadMode::long_apart && vmaxvq_u8(lengths) >= 16;
    return (vmaxvq_u8(unread) > kLargestDigit ? swar::kRejected : 0u) |
           (vmaxvq_u8(respelled) > kLargestDigit ? swar::kRespelled : 0u) |
           (long_token ? swar::kLong : 0u);
  }
};

// The kernel: both, and the order of a group's output.
struct Neon : NeonBytes, NeonTokens {
  // The group's output order (arrange, in base/group.hpp): its eight comparisons with the
  // pivot made four at a time, gathered into a mask by weighting each with its bit and adding.
  static Order arrange(const Group& values) {
    static constexpr std::array<std::uint16_t, 8> kBits = {1, 2, 4, 8, 16, 32, 64, 128};
    const int32x4_t pivot = vdupq_n_s32(values[0]);
    const uint16x8_t smaller =
        vcombine_u16(vmovn_u32(vcltq_s32(vld1q_s32(values.data() + 1), pivot)),
                     vmovn_u32(vcltq_s32(vld1q_s32(values.data() + 5), pivot)));
    return ordered_by(vaddvq_u16(vandq_u16(smaller, vld1q_u16(kBits.data()))));
  }
};

}  // namespace

// Advanced SIMD is part of every 64-bit ARM processor: no probe.
VREL_DEFINE_KERNEL(neon, Neon, every_processor, 1);

}  // namespace vrel::fast

#else
VREL_KERNEL_NOT_BUILT(neon)
#endif
