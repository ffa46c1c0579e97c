// A randomized comparison with a small, independent model of the rules, on generated
// inputs both valid and broken, with every kind of white space and many block sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernels.hpp"
#include "line_end.hpp"
#include "stream/arrange.hpp"
#include "token_forms.hpp"

namespace vrel {
namespace {

struct Expected {
  std::string output;
  std::string fault;  // "LINE:COL: message", or empty

  friend bool operator==(const Expected&, const Expected&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << "output [" << e.output << "], fault [" << e.fault << "]";
  }
};

// The rules written as plainly as possible: split the text into tokens by hand, convert with
// the standard library, and arrange with two filtered copies.
Expected model(const std::string& text) {
  Expected result;
  std::size_t at = 0;
  const auto where = [&](std::size_t offset) {
    const std::size_t line = 1 + std::count(text.data(), text.data() + offset, '\n');
    const std::size_t newline = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t column =
        (newline == std::string::npos || newline >= offset) ? offset + 1 : offset - newline;
    return std::to_string(line) + ":" + std::to_string(column) + ": ";
  };
  // Reads one token; returns false and sets the fault when there is no integer in range.
  const auto next = [&](long long low, const std::string& context, const std::string& expected,
                        long long& value) {
    at = text.find_first_not_of(" \t\n\v\f\r", at);
    if (at == std::string::npos) at = text.size();
    const std::size_t start = at;
    std::size_t digits =
        start + (start < text.size() && (text[start] == '+' || text[start] == '-'));
    std::size_t end = digits;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
      ++end;
    std::string shown;
    if (end == digits) {
      const std::size_t word = text.find_first_of(" \t\n\v\f\r", start);
      shown = text.substr(start, (word == std::string::npos ? text.size() : word) - start);
    } else {
      shown = text.substr(start, end - start);
    }
    std::string found = "end of input";
    if (!shown.empty()) {
      found = '"';
      for (const char c : shown.substr(0, 24)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        found += std::isprint(static_cast<unsigned char>(c)) == 0 ? hex
                 : c == '"' || c == '\\'                          ? std::string("\\") + c
                                                                  : std::string(1, c);
      }
      found.append(shown.size() > 24 ? "...\"" : "\"");
    }
    if (end == digits) {
      result.fault = where(start) + context + "expected " + expected + ", found " + found;
      return false;
    }
    const std::string number = text.substr(digits, end - digits);
    const std::size_t first = std::min(number.find_first_not_of('0'), number.size());
    const std::string significant = number.substr(first);
    const bool negative = text[start] == '-';
    value = significant.size() > 12 ? 999999999999LL : std::stoll("0" + significant);
    if (negative) value = -value;
    at = end;
    if (value < low || value > 2147483647LL) {
      const std::string range =
          low == 0 ? " from 0 to 2147483647" : " from -2147483648 to 2147483647";
      result.fault = where(start) + context + "expected " + expected + range + ", found " + found;
      return false;
    }
    return true;
  };

  long long count = 0;
  if (!next(0, "", "a group count", count)) return result;
  for (long long group = 1; group <= count; ++group) {
    std::vector<long long> values(9);
    for (long long& v : values)
      if (!next(-2147483648LL, "group " + std::to_string(group) + ": ", "an integer", v))
        return result;
    std::vector<long long> line;
    for (int i = 8; i >= 1; --i)
      if (values[i] < values[0]) line.push_back(values[i]);
    line.push_back(values[0]);
    for (int i = 1; i <= 8; ++i)
      if (values[i] >= values[0]) line.push_back(values[i]);
    for (const long long v : line)
      result.output += std::to_string(v) + " ";
    result.output += kPlatformLineEnd;
  }
  return result;
}

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  std::string input() {
    const int groups = pick(6);
    std::string text = space() + spell(groups);
    // Now and then a signed value right after the one before, not parted by white space.
    for (int g = 0; g < groups * 9; ++g) {
      const std::string next = value();
      text += (next[0] == '-' || next[0] == '+') && pick(4) == 0 ? "" : space();
      text += next;
    }
    text += space();
    // Break some inputs: cut them short, or put a bad token or a bad count in.
    switch (pick(8)) {
      case 0:
        text.resize(random_() % (text.size() + 1));
        break;
      case 1:
        text.insert(random_() % (text.size() + 1), bad_token());
        break;
      case 2:
        text =
            spell(-1 - pick(3)) + text.substr(text.find_first_of(" \t\n\v\f\r") == std::string::npos
                                                  ? text.size()
                                                  : text.find_first_of(" \t\n\v\f\r"));
        break;
      case 3:
        text += "junk after the end";
        break;
      default:
        break;
    }
    return text;
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  // A value as other programs write it: now and then with a '+', a '-' on 0, or leading
  // zeros, a few, or enough to make the token 15, 16 or 17 bytes long, about the width of the
  // fast path's lanes, or any length from 16 to 40.
  std::string spell(long long v) {
    static const char* const kSignsOfZero[] = {"", "", "-", "+"};
    const std::string sign = v < 0 ? "-" : v == 0 ? kSignsOfZero[pick(4)] : pick(6) == 0 ? "+" : "";
    const std::string digits = std::to_string(v < 0 ? -v : v);
    std::size_t zeros = 0;
    switch (pick(10)) {
      case 0:
        zeros = static_cast<std::size_t>(pick(25));
        break;
      case 1:
        zeros = std::max<std::size_t>(15 + pick(3), sign.size() + digits.size()) - sign.size() -
                digits.size();
        break;
      case 2:
        zeros = std::max<std::size_t>(16 + pick(25), sign.size() + digits.size()) - sign.size() -
                digits.size();
        break;
      default:
        break;
    }
    return sign + std::string(zeros, '0') + digits;
  }

  std::string value() {
    switch (pick(10)) {
      case 0:
        return spell(static_cast<std::int32_t>(random_()));
      case 1:
        return spell(pick(2) ? 2147483647LL : -2147483648LL);
      case 2:
        return spell(pick(2) ? 2147483648LL : -2147483649LL - pick(5));
      default:
        return spell(pick(21) - 10);
    }
  }

  std::string bad_token() {
    static const char* const kBad[] = {"x", "-", "+", "--5", "1.5", "\xff", "0x10", "- 3"};
    return std::string(" ") + kBad[pick(8)];
  }

  std::string space() {
    static const char* const kSpace[] = {" ", " ", " ", "\n", "\r\n", "\t", "\v", "\f", "  \n\n"};
    std::string s;
    for (int n = 1 + pick(2); n > 0; --n)
      s += kSpace[pick(9)];
    return s;
  }

  std::mt19937 random_;
};

// The program's output and fault, the fault as "LINE:COL: message" or empty, like Expected.
// With the fast scanner, an input read anywhere goes to two threads in chunks of `chunk_size`
// bytes, and one read in order to one thread in blocks.
Expected run(const std::string& input, std::size_t block, Scanner scanner = Scanner::fast,
             std::size_t chunk_size = kDefaultChunk,
             MemorySource::Access access = MemorySource::Access::anywhere,
             Kernel kernel = best_kernel()) {
  MemorySource source(input, SIZE_MAX, access);
  StringSink sink;
  const auto fault =
      arrange_all(
          source, sink,
          {.block_size = block, .scanner = scanner, .chunk_size = chunk_size, .kernel = kernel})
          .fault;
  if (!fault) return {sink.text, ""};
  return {sink.text, std::to_string(fault->where->line) + ":" +
                         std::to_string(fault->where->column) + ": " + fault->message};
}

using Model = OnEachKernel;
INSTANTIATE_TEST_SUITE_P(Kernels, Model, testing::ValuesIn(kernels_here()), kernel_test_name);

TEST_P(Model, AgreesOnGeneratedInputs) {
  Generator generate(20261211);
  for (int i = 0; i < 400; ++i) {
    const std::string input = generate.input();
    const Expected expected = model(input);
    // Small blocks read in order by one thread, and the default reads by two.
    SCOPED_TRACE("case " + std::to_string(i) + ", input [" + input + "]");
    EXPECT_EQ(run(input, 1 + i % 13, Scanner::fast, kDefaultChunk, MemorySource::Access::in_order,
                  GetParam()),
              expected);
    EXPECT_EQ(run(input, Reader::kDefaultBlock, Scanner::fast, kDefaultChunk,
                  MemorySource::Access::anywhere, GetParam()),
              expected);
  }
}

// Blocks and chunks of a few dozen bytes hold whole groups, which the fast path takes, and
// split others, which the fast path takes from the chunk's margin or hands to the reference
// scanner mid-group: all must give what the reference scanner alone gives, wherever the
// boundaries fall.
using FastPath = OnEachKernel;
INSTANTIATE_TEST_SUITE_P(Kernels, FastPath, testing::ValuesIn(kernels_here()), kernel_test_name);

TEST_P(FastPath, MatchesTheReferenceScannerAcrossBlockAndChunkBoundaries) {
  Generator generate(4);
  for (int i = 0; i < 300; ++i) {
    const std::string input = generate.input();
    const Expected reference = run(input, Reader::kDefaultBlock, Scanner::reference);
    for (std::size_t block = 24; block <= 160; block += 1 + i % 7) {
      const std::size_t chunk = 1 + (block * 7 + static_cast<std::size_t>(i)) % 97;
      SCOPED_TRACE("case " + std::to_string(i) + ", block " + std::to_string(block) + ", chunk " +
                   std::to_string(chunk) + ", input [" + input + "]");
      EXPECT_EQ(run(input, block, Scanner::fast, chunk, MemorySource::Access::anywhere, GetParam()),
                reference);
      EXPECT_EQ(run(input, block, Scanner::fast, chunk, MemorySource::Access::in_order, GetParam()),
                reference);
    }
  }
}

// Inputs of many blocks and chunks, plain or with every value >= 0 signed or zero-padded, with
// now and then a token that is valid but not plain, values not parted by white space, a run of
// white space longer than the fast path's window, or a fault: the fast path must read each as
// the reference scanner does, and hand each fault over to it.
TEST_P(FastPath, MatchesTheReferenceScannerOnLargeInputs) {
  std::mt19937 random(99);
  const auto pick = [&](unsigned n) { return random() % n; };
  // A value plain, as "%+d" writes it, or as "%06d" does.
  const auto written = [](int value, int layout) {
    char text[16];
    const char* const kFormats[] = {"%d", "%+d", "%06d"};
    std::snprintf(text, sizeof text, kFormats[layout], value);
    return std::string(text);
  };
  const char* const kOdd[] = {"+5",
                              "007",
                              "-0",
                              "+0",
                              "-000000000000042",   // 16 bytes
                              "+0000000000000042",  // 17
                              "-00000000000000000000000000000042",
                              "+000000000000000000000000000002147483647",  // 40
                              "6-7",
                              "1-2+3",
                              "0000000000000000005-00000000000000000007"};
  for (int i = 0; i < 12; ++i) {
    const int groups = 3000 + static_cast<int>(pick(3000));
    std::string input = std::to_string(groups + static_cast<int>(pick(3))) + "\n";
    for (int v = 0; v < groups * 9; ++v) {
      const unsigned kind = pick(2000);
      if (kind < 2)
        input += kOdd[pick(std::size(kOdd))];
      else if (kind < 4)
        input.append(pick(150), ' ').append(std::to_string(static_cast<std::int32_t>(random())));
      else
        input += written(static_cast<int>(pick(2001)) - 1000, i % 3);
      input += v % 9 == 8 ? (pick(2) ? "\n" : "\r\n") : " ";
    }
    if (i % 4 == 3) input.insert(input.size() - pick(input.size() / 10), 1, 'x');
    const Expected reference = run(input, Reader::kDefaultBlock, Scanner::reference);
    // One thread in blocks, and two in chunks of several sizes.
    const struct {
      std::size_t block;
      std::size_t chunk;
      MemorySource::Access access;
    } kReads[] = {{4096 + 17, kDefaultChunk, MemorySource::Access::in_order},
                  {4096 + 17, 777, MemorySource::Access::anywhere},
                  {65536, 4096 + 1, MemorySource::Access::anywhere},
                  {Reader::kDefaultBlock, kDefaultChunk, MemorySource::Access::anywhere}};
    for (const auto& [block, chunk, access] : kReads) {
      SCOPED_TRACE("case " + std::to_string(i) + ", block " + std::to_string(block) + ", chunk " +
                   std::to_string(chunk));
      const Expected fast = run(input, block, Scanner::fast, chunk, access, GetParam());
      EXPECT_TRUE(fast.output == reference.output);  // a diff of this size would not help
      EXPECT_EQ(fast.fault, reference.fault);
    }
  }
}

// Each valid form of token, words of values not parted by white space, and a few faults and
// tokens out of range that hand their group to the reference scanner, at every offset from the
// start of a window of the fast path, of a block and of a chunk: a run of white space before the
// groups grows a byte at a time.
TEST_P(FastPath, ReadsEveryTokenFormAtEveryBoundary) {
  std::vector<std::string_view> forms(kValidTokenForms.begin(), kValidTokenForms.end());
  forms.insert(forms.end(), kTouchingValueForms.begin(), kTouchingValueForms.end());
  forms.insert(forms.end(), {"+0000002147483648", "1234567890123456",
                             "000000000000000000000000000002147483648",   // 39, out of range
                             "00000000000000000000000000000000000000x7",  // 40, a fault
                             "5-"});
  for (const std::string_view form : forms) {
    for (std::size_t shift = 0; shift < 80; ++shift) {
      const std::string group = std::string("1 2 3 ").append(form).append(" 5 6 7 8 9\n");
      std::string input = "3\n";
      input.append(shift, ' ').append(group).append(form).append(" 8 7 6 ").append(form);
      input.append(" 4 3 2 1\r\n").append(group);
      const Expected reference = run(input, Reader::kDefaultBlock, Scanner::reference);
      SCOPED_TRACE(std::string("form ").append(form) + ", shift " + std::to_string(shift));
      for (const std::size_t size : {std::size_t{32}, std::size_t{64}, std::size_t{71}}) {
        EXPECT_EQ(run(input, size, Scanner::fast, kDefaultChunk, MemorySource::Access::in_order,
                      GetParam()),
                  reference);
        EXPECT_EQ(run(input, Reader::kDefaultBlock, Scanner::fast, size,
                      MemorySource::Access::anywhere, GetParam()),
                  reference);
      }
    }
  }
}

// No valid input makes the threads stop, in whatever layout its values are written: signs,
// leading zeros, tokens of up to 40 bytes, values not parted by white space, and groups spread
// over more than a chunk's margin by runs of white space.
TEST_P(FastPath, ThreadsTakeEveryValidGroup) {
  std::mt19937 random(16);
  const auto pick = [&](unsigned n) { return static_cast<int>(random() % n); };
  const int groups = 20000;
  std::string input = std::to_string(groups) + "\n";
  for (int v = 0; v < groups * 9; ++v) {
    const int value = pick(3) == 0 ? static_cast<std::int32_t>(random()) : pick(2001) - 1000;
    const std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    const std::string sign = value < 0                    ? "-"
                             : value == 0 && pick(2) == 0 ? "-"
                             : pick(3) == 0               ? "+"
                                                          : "";
    // Leading zeros of every count to 29, so tokens of every length to 40 bytes.
    const int zeros = pick(3) == 0 ? pick(30) : 0;
    // A signed value now and then right after the one before; and now and then white space
    // longer than a chunk's margin.
    if (v > 0 && (sign.empty() || pick(4) != 0)) input += v % 9 == 0 ? '\n' : ' ';
    if (pick(5000) == 0) input.append(1000 + static_cast<std::size_t>(pick(3000)), ' ');
    input.append(sign).append(static_cast<std::size_t>(zeros), '0').append(digits);
  }
  input += '\n';
  MemorySource source(input);
  StringSink sink;
  KeptFailureSink kept(sink);
  const std::size_t chunk = 65536;
  const Checkpoint after_count{std::to_string(groups).size(), {}};
  const ParallelRun run = arrange_in_parallel(source, kept, after_count, groups, chunk, GetParam());
  EXPECT_EQ(run.groups, groups);
  EXPECT_TRUE(sink.text == ::vrel::run(input, 1000, Scanner::reference).output);
}

}  // namespace
}  // namespace vrel
