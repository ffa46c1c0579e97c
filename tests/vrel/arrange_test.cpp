// The arrangement of one group, and the fast token parser against the reference scanner.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "arrange.hpp"
#include "scan.hpp"
#include "swar.hpp"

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

// The fast parser must take only tokens it reads exactly as the reference scanner does and
// that print back as written; on those it must agree on the value and the end.
TEST(ParsePlainInt, AgreesWithTheReferenceScanner) {
  std::vector<std::string> tokens = {"0",
                                     "7",
                                     "-7",
                                     "10",
                                     "-0",
                                     "00",
                                     "+1",
                                     "01",
                                     "-01",
                                     "12345678",
                                     "123456789",
                                     "1234567890",
                                     "2147483647",
                                     "2147483648",
                                     "-2147483648",
                                     "-2147483649",
                                     "9999999999",
                                     "12345678901",
                                     "99999999",
                                     "-99999999",
                                     "4294967296",
                                     "1000000000",
                                     "-",
                                     "x",
                                     "1x",
                                     "12345678x",
                                     "123456789-",
                                     "",
                                     "00000000000000000001"};
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string token = random() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 12);
    for (int d = 0; d < digits; ++d)
      token += static_cast<char>('0' + random() % 10);
    tokens.push_back(token);
  }
  for (const std::string& token : tokens) {
    for (const char* after : {" ", "\n", "x", ""}) {
      SCOPED_TRACE("token [" + token + "] then [" + after + "]");
      const std::string text = token + after;
      // The fast parser reads past the end; give it the padding a block has.
      std::string padded = text + std::string(Reader::kPadding, '\0');
      std::int32_t value = 0;
      const char* end = swar::parse_plain_int(padded.data(), padded.data() + text.size(), value);

      MemorySource source(text);
      Reader in(source, 64);  // holds any token here; a megabyte block for each is slow
      const Scanned reference = scan_int(in);
      const std::size_t length = in.offset() - reference.offset;
      // Plain: in range, written as it prints, and known to end before the end of the block.
      const bool plain =
          reference.is_integer && reference.value >= INT32_MIN && reference.value <= INT32_MAX &&
          std::to_string(reference.value) == text.substr(0, length) && in.peek() != -1;
      ASSERT_EQ(end != nullptr, plain);
      if (plain) {
        EXPECT_EQ(value, reference.value);
        EXPECT_EQ(end - padded.data(), static_cast<std::ptrdiff_t>(length));
      }
    }
  }
}

TEST(Swar, LeadingDigitsStopsAtTheFirstNonDigit) {
  const struct {
    const char* text;
    int digits;
  } cases[] = {{"12345678", 8},
               {"1234567/", 7},
               {"123:5678", 3},
               {"/1234567", 0},
               {"9\xff"
                "999999",
                1},
               {"0\x30\x3a"
                "00000",
                2},
               {"\xf9"
                "0000000",
                0}};
  for (const auto& c : cases)
    EXPECT_EQ(swar::leading_digits(swar::load8(c.text)), c.digits) << c.text;
}

}  // namespace
}  // namespace vrel
