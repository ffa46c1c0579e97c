// The arrangement of one group, and the fast path's pieces on each kernel against the
// reference scanner and plain models.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "base/group.hpp"
#include "base/lines.hpp"
#include "base/padded.hpp"
#include "fast/fast_path.hpp"
#include "fast/kernels/swar.hpp"
#include "kernels.hpp"
#include "stream/scan.hpp"
#include "token_forms.hpp"

namespace vrel {
namespace {

Group arranged(const Group& group) {
  Group out;
  const Order order = arrange(group);
  for (std::size_t k = 0; k < kGroupSize; ++k)
    out[k] = group[order[k]];
  return out;
}

TEST(Arrange, SmallerReversedThenPivotThenRestInOrder) {
  const struct {
    const char* name;
    Group group;
    Group expected;
  } cases[] = {
      {"worked example", {5, 1, 9, 3, 7, 2, 8, 4, 6}, {4, 2, 3, 1, 5, 9, 7, 8, 6}},
      {"all equal", {7, 7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7, 7}},
      {"pivot smallest", {0, 9, 3, 5, 1, 8, 2, 7, 4}, {0, 9, 3, 5, 1, 8, 2, 7, 4}},
      {"pivot largest", {9, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 9}},
      {"equal values after the pivot", {5, 5, 1, 9, 5, 2, 5, 6, 3}, {3, 2, 1, 5, 5, 9, 5, 5, 6}},
      {"signed comparison", {2, -3, 7, 2, 2, 1, 0, 9, -5}, {-5, 0, 1, -3, 2, 7, 2, 2, 9}},
      {"int32 limits",
       {0, INT32_MIN, INT32_MAX, -1, 1, INT32_MIN, 0, INT32_MAX, -1},
       {-1, INT32_MIN, -1, INT32_MIN, 0, INT32_MAX, 1, 0, INT32_MAX}},
      {"pivot at the minimum",
       {INT32_MIN, 0, INT32_MIN, 5, -5, 1, 2, 3, 4},
       {INT32_MIN, 0, INT32_MIN, 5, -5, 1, 2, 3, 4}},
      {"last value smaller", {3, 4, 5, 6, 7, 8, 9, 10, 1}, {1, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(arranged(c.group), c.expected) << c.name;
}

// Tokens of every kind: the valid forms, words of values not parted by white space, those
// just past the limits, signs and bytes where digits should be, long tokens out of range, and
// random ones of all these forms.
std::vector<std::string> test_tokens() {
  std::vector<std::string> tokens(kValidTokenForms.begin(), kValidTokenForms.end());
  tokens.insert(tokens.end(), kTouchingValueForms.begin(), kTouchingValueForms.end());
  for (const char* const faulty : {"2147483648",
                                   "+2147483648",
                                   "-2147483649",
                                   "9999999999",
                                   "-9999999999",
                                   "12345678901",
                                   "4294967296",
                                   "4294967297",
                                   "+",
                                   "-",
                                   "x",
                                   "1x",
                                   "+x",
                                   "12345678x",
                                   "123456789-",
                                   "--1",
                                   "+-1",
                                   "-+1",
                                   "-1-",
                                   "1-2x",
                                   "1--2",
                                   "1-+2",
                                   "2147483647+2147483648",
                                   "12345678901x",
                                   "+000002147483648",   // 16 bytes
                                   "0000002147483648",   // 16
                                   "1234567890123456",   // 16
                                   "+0000002147483648",  // 17
                                   "12345678901234567",  // 17
                                   "0000000000000000x",  // 17
                                   "",
                                   "+00000000000000000000000000000000002147483648",
                                   "0000000000000000000000000000004294967296",   // 40
                                   "000000000000000000000000000000000000000x",   // 40
                                   "000000000000000000000000000000000000001-"})  // 40
    tokens.emplace_back(faulty);
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    static const char* const kSigns[] = {"", "", "-", "+"};
    std::string token = kSigns[random() % 4];
    // Zeros enough, now and then, to make tokens of up to 40 bytes; and now and then a second
    // value right after the first.
    token.append(random() % 3 == 0 ? random() % (random() % 2 ? 12 : 30) : 0, '0');
    const int digits = 1 + static_cast<int>(random() % 12);
    for (int d = 0; d < digits; ++d)
      token += static_cast<char>('0' + random() % 10);
    if (random() % 8 == 0)
      token.append(1, random() % 2 ? '-' : '+').append(std::to_string(random() % 1000));
    tokens.push_back(token);
  }
  return tokens;
}

// What the reference scanner makes of a token alone: an integer read whole, in the 32-bit
// range, or not; and whether it prints back as written (plain).
struct Reading {
  bool valid;
  bool plain;
  std::int32_t value;
};

Reading read_by_reference(const std::string& token) {
  // A small block: these texts are short, and a megabyte for each is slow to get where
  // allocation is slow (under wine).
  MemorySource source(token);
  Reader in(source, 64);
  const Scanned reference = scan_int(in);
  const bool valid = reference.is_integer && in.peek() == -1 && reference.value >= INT32_MIN &&
                     reference.value <= INT32_MAX;
  const auto value = static_cast<std::int32_t>(valid ? reference.value : 0);
  return {valid, valid && std::to_string(value) == token, value};
}

// The fast parser must take only tokens that the reference scanner reads whole, and every one
// of up to 15 bytes; on those it must agree on the value, and call plain those that print
// back as written. Longer ones it leaves to the parser of long tokens, which must take exactly
// those that the reference scanner reads whole, with the same value.
TEST(ReadToken, AgreesWithTheReferenceScanner) {
  for (const std::string& token : test_tokens()) {
    if (token.empty()) continue;
    SCOPED_TRACE("token [" + token + "]");
    // The fast parser reads around the token; give it the padding a block has.
    const PaddedBuffer padded = PaddedBuffer::holding(token);
    std::int32_t value = 0;
    const swar::TokenKind kind = swar::read_token(padded.data(), token.size(), value);
    const Reading reference = read_by_reference(token);
    if (token.size() >= 16) {
      ASSERT_EQ(kind, swar::kLong);
      const char* const start = padded.data();
      ASSERT_EQ(swar::read_long_token(start, start + token.size(), value), reference.valid);
      if (reference.valid) {
        EXPECT_EQ(value, reference.value);
      }
      continue;
    }
    ASSERT_EQ(kind != swar::kRejected, reference.valid);
    if (kind != swar::kRejected) {
      EXPECT_EQ(value, reference.value);
      EXPECT_EQ(kind == swar::kCanonical, reference.plain);
    }
  }
}

using FastGroups = OnEachKernel;
INSTANTIATE_TEST_SUITE_P(Kernels, FastGroups, testing::ValuesIn(kernels_here()), kernel_test_name);

// A kernel takes a group when the reference scanner reads nine integers from its tokens, of
// any length, parted by white space or not, and then writes its line as the reference scanner
// reads them. Each token is tried at every place in a group, so in every lane of the kernel's
// registers, beside neighbours that are plain or not.
TEST_P(FastGroups, TakesEveryGroupOfValidTokens) {
  const std::vector<std::string> tokens = test_tokens();
  const std::size_t fixed = tokens.size() - 20000;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const std::string& token = tokens[t];
    if (token.empty()) continue;
    const std::int32_t value = read_by_reference(token).value;
    // Every place for the fixed tokens, one place in turn for the random ones.
    for (std::size_t place = t < fixed ? 0 : t % kGroupSize; place < kGroupSize;
         place += t < fixed ? 1 : kGroupSize) {
      for (const bool plain_neighbours : {true, false}) {
        SCOPED_TRACE("token [" + token + "] at " + std::to_string(place) +
                     (plain_neighbours ? "" : " among signed ones"));
        Group group = {-5, 3, -1234567, 42, 0, 999999999, -8, 7, 100};
        group[place] = value;
        std::string text;
        for (std::size_t i = 0; i < kGroupSize; ++i) {
          const std::string neighbour = std::string(plain_neighbours || group[i] < 0 ? "" : "+")
                                            .append(std::to_string(group[i]));
          text += (i == place ? token : neighbour) + (i % 2 ? "\n" : " \t");
        }
        const PaddedBuffer padded = PaddedBuffer::holding(text);

        StringSink sink;
        LineWriter out(sink, 4096);
        const FastRun run = arrange_groups(padded.data(), text.size(), 1, out, GetParam());
        out.flush();
        MemorySource source(text);
        Reader in(source, 64);
        ReadGroup expected;
        // A group whose last value is followed by a byte that is not white space nor a sign
        // ("1x") is left to the reference scanner.
        const bool valid = !scan_group(in, expected) && (in.peek() == -1 || is_space(in.peek()) ||
                                                         in.peek() == '+' || in.peek() == '-');
        ASSERT_EQ(run.groups, valid ? 1 : 0);
        if (valid) {
          std::string line;
          for (const auto i : arrange(expected.values))
            line += std::to_string(expected.values[i]) + ' ';
          EXPECT_EQ(sink.text, line.append(kLineEnd));
          EXPECT_EQ(run.end, in.offset());
        }
      }
    }
  }
}

// Value counts and starts over bytes of every kind, white space and signs most of all, at
// every offset from a window's start: a value starts after white space, or at a sign.
TEST_P(FastGroups, CountsAndFindsValues) {
  std::mt19937 random(5);
  for (int i = 0; i < 2000; ++i) {
    std::string text(static_cast<std::size_t>(random() % 300), '\0');
    for (char& byte : text)
      byte = random() % 2   ? " \t\n\v\f\r"[random() % 6]
             : random() % 3 ? "+-0123456789"[random() % 12]
                            : static_cast<char>(random() % 256);
    const bool in_token = random() % 2 == 1;
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); ++at)
      if (!is_space(static_cast<unsigned char>(text[at])) &&
          (text[at] == '+' || text[at] == '-' ||
           (at > 0 ? is_space(static_cast<unsigned char>(text[at - 1])) : !in_token)))
        starts.push_back(at);
    const std::string padded = text + std::string(64, 'x');
    SCOPED_TRACE("case " + std::to_string(i));
    ASSERT_EQ(count_values(padded.data(), text.size(), in_token, GetParam()), starts.size());
    for (std::size_t n = 0; n <= starts.size(); ++n)
      ASSERT_EQ(nth_value(padded.data(), text.size(), in_token, n, GetParam()),
                n < starts.size() ? padded.data() + starts[n] : nullptr);
  }
}

TEST(Swar, SpaceBitsMarksTheSixWhiteSpaceBytes) {
  // Every byte value at every position of the window, beside neighbours of every kind.
  for (int position = 0; position < 64; ++position) {
    for (int byte = 0; byte < 256; ++byte) {
      char window[64];
      for (int i = 0; i < 64; ++i)
        window[i] = static_cast<char>((byte + 37 * i) % 256);
      window[position] = static_cast<char>(byte);
      std::uint64_t spaces = 0;
      for (int i = 0; i < 64; ++i)
        spaces |= std::uint64_t{is_space(static_cast<unsigned char>(window[i]))} << i;
      ASSERT_EQ(swar::space_bits(window), spaces) << "byte " << byte << " at " << position;
      ASSERT_EQ(swar::space_bits_swar(window), spaces) << "byte " << byte << " at " << position;
    }
  }
}

TEST(Swar, CountBitsAgreesWithPopcount) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 100000; ++i) {
    // Sparse, dense and even words, and every count from 0 to 64.
    const std::uint64_t word = i % 3 == 0   ? random() & random()
                               : i % 3 == 1 ? random() | random()
                                            : random();
    ASSERT_EQ(swar::count_bits(word), std::popcount(word)) << word;
  }
  for (int bits = 0; bits <= 64; ++bits) {
    const std::uint64_t word = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    ASSERT_EQ(swar::count_bits(word), bits);
  }
}

// The digit test must be exact for every byte of a word, whatever bytes are around it: a
// carry from a neighbour, such as 0xFA + 6, must not hide a non-digit or make one.
TEST(Swar, NonDigitsMarksEveryNonDigit) {
  const unsigned char kBytes[] = {'0', '5', '9', '/', ':', 0x00, 0x30 - 6, 0x3f, 0xf9, 0xfa, 0xff};
  std::mt19937 random(11);
  for (int i = 0; i < 200000; ++i) {
    unsigned char text[8];
    for (unsigned char& byte : text)
      byte = kBytes[random() % std::size(kBytes)];
    const std::uint64_t non_digits = swar::non_digits(swar::load8(reinterpret_cast<char*>(text)));
    for (int byte = 0; byte < 8; ++byte)
      ASSERT_EQ((non_digits >> (8 * byte + 7) & 1) == 0, is_digit(text[byte]))
          << "case " << i << ", byte " << byte;
  }
}

}  // namespace
}  // namespace vrel
