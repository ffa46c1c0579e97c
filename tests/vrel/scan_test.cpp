// The reference integer scanner and the reader's positions, at every block size that can
// split a token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/scan.hpp"

namespace vrel {
namespace {

// What scan_int should find in `input`, and where it should leave the reader.
struct ScanCase {
  std::string input;
  // True for a number too big for 32 bits as well: range is left to the caller, which must check
  // the value.
  bool is_integer;
  // Compared only when is_integer is true, so the other rows hold a filler 0. Digits too many to
  // hold give kBeyondInt32 with the token's sign, not a wrapped number.
  std::int64_t value;
  // Where the token starts, past white space and including its sign; with nothing but white space
  // it is the input's length, as 4 for " \r\n ".
  std::uint64_t offset;
  std::string found;  // as a diagnostic shows it
  // Shows how far the scan went. A bad word is read just past the 24 bytes a diagnostic shows: in
  // the 28-byte row, 25 are taken and the 26th, '6', is left.
  int next;           // the byte left unread, -1 at the end
};

const std::vector<ScanCase> kScanCases = {
    {"42", true, 42, 0, "\"42\"", -1},
    {" \t\n\v\f\r7 ", true, 7, 6, "\"7\"", ' '},
    {"+8\n", true, 8, 0, "\"+8\"", '\n'},
    {"-9", true, -9, 0, "\"-9\"", -1},
    {"-0000000000000000000042", true, -42, 0, "\"-0000000000000000000042\"", -1},
    {"0", true, 0, 0, "\"0\"", -1},
    {"-0", true, 0, 0, "\"-0\"", -1},
    {"2147483647", true, 2147483647, 0, "\"2147483647\"", -1},
    {"-2147483648", true, -2147483648LL, 0, "\"-2147483648\"", -1},
    {"2147483648", true, 2147483648LL, 0, "\"2147483648\"", -1},
    {"-2147483649", true, -2147483649LL, 0, "\"-2147483649\"", -1},
    {"99999999999999999999999", true, kBeyondInt32, 0, "\"99999999999999999999999\"", -1},
    {"-99999999999999999999999", true, -kBeyondInt32, 0, "\"-99999999999999999999999\"", -1},
    {"12abc", true, 12, 0, "\"12\"", 'a'},
    {"6-5", true, 6, 0, "\"6\"", '-'},
    {"", false, 0, 0, "end of input", -1},
    {" \r\n ", false, 0, 4, "end of input", -1},
    {"abc def", false, 0, 0, "\"abc\"", ' '},
    {"  -x", false, 0, 2, "\"-x\"", -1},
    {"- 5", false, 0, 0, "\"-\"", ' '},
    {"+", false, 0, 0, "\"+\"", -1},
    {"--1", false, 0, 0, "\"--1\"", -1},
    {"\"\\\x01\xff", false, 0, 0, "\"\\\"\\\\\\x01\\xff\"", -1},
    {std::string(1, '\0'), false, 0, 0, "\"\\x00\"", -1},
    {"x234567890123456789012345678", false, 0, 0, "\"x23456789012345678901234...\"", '6'},
};

TEST(ScanInt, ReadsTokensAsPercentDDoesAtEveryBlockSize) {
  for (const ScanCase& c : kScanCases) {
    // Size 1 puts a boundary between every two bytes; 64 holds any row whole.
    for (const std::size_t block : {1, 2, 3, 5, 64}) {
      SCOPED_TRACE("input [" + c.input + "], block " + std::to_string(block));
      MemorySource source(c.input);
      Reader in(source, block);
      const Scanned token = scan_int(in);
      EXPECT_EQ(token.is_integer, c.is_integer);
      if (c.is_integer) {
        EXPECT_EQ(token.value, c.value);
      }
      EXPECT_EQ(token.offset, c.offset);
      EXPECT_EQ(token.found.describe(), c.found);
      EXPECT_EQ(in.peek(), c.next);
    }
  }
}

TEST(ScanInt, ReadsSuccessiveTokens) {
  MemorySource source("3\n-1 +2\t0004");
  // Blocks of 2 bytes split "+2" and "0004" but not "-1".
  Reader in(source, 2);
  std::vector<std::int64_t> values;
  // The end of the input scans as no integer, which ends the loop.
  for (Scanned token = scan_int(in); token.is_integer; token = scan_int(in))
    values.push_back(token.value);
  EXPECT_EQ(values, (std::vector<std::int64_t>{3, -1, 2, 4}));
}

TEST(ScanInt, TakesAMultiMegabyteTokenInConstantSpace) {
  const std::string zeros(4 << 20, '0');
  const std::string input = zeros + "17 " + zeros + "x";
  MemorySource source(input);
  // Each run of 4 MiB of zeros spans 1024 blocks, so a token can't rely on its start still being
  // in the block.
  Reader in(source, 4096);
  // Leading zeros must not count towards the limit on digits, or this would come out as
  // kBeyondInt32.
  EXPECT_EQ(scan_int(in).value, 17);
  const Scanned token = scan_int(in);
  EXPECT_TRUE(token.is_integer);
  EXPECT_EQ(token.value, 0);
  EXPECT_TRUE(token.found.cut);
  EXPECT_EQ(in.peek(), 'x');
}

TEST(Reader, PositionsCountLinesAcrossBlocks) {
  // Tokens and where they start, including after CR LF, blank lines and a block boundary.
  const std::string text = "1 22\r\n\n  333\n4444 5\n\n\n   x";
  // Lines and columns count from 1, and only "\n" starts a line. The last entry is the "x", no
  // integer but with an offset all the same.
  const std::vector<Position> expected = {{1, 1}, {1, 3}, {3, 3}, {4, 1}, {4, 6}, {7, 4}};
  for (const std::size_t block : {1, 4, 7, 1000}) {
    SCOPED_TRACE("block " + std::to_string(block));
    MemorySource source(text);
    Reader in(source, block);
    std::vector<Position> found;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Scanned token = scan_int(in);
      found.push_back(in.position_of(token.offset));
    }
    EXPECT_EQ(found, expected);
    // The end of the input has a position too.
    const Scanned end = scan_int(in);
    // One column past the "x" at 7:4, which the loop's last scan consumed.
    EXPECT_EQ(in.position_of(end.offset), (Position{7, 5}));
  }
}

}  // namespace
}  // namespace vrel
