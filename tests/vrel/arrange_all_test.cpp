// The whole input-to-output pass, in memory, with block boundaries placed everywhere.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/group.hpp"
#include "kernels.hpp"
#include "line_end.hpp"
#include "stream/arrange.hpp"

namespace vrel {
namespace {

struct RunResult {
  std::string output;
  std::optional<InputError> fault;
};

// Read in order, as from a pipe, so that the fast path meets every block boundary, or read
// anywhere by two threads.
RunResult run(const std::string& input, std::size_t block = Reader::kDefaultBlock,
              std::size_t chunk = SIZE_MAX,
              MemorySource::Access access = MemorySource::Access::in_order,
              Kernel kernel = best_kernel()) {
  MemorySource source(input, chunk, access);
  StringSink sink;
  auto fault = arrange_all(source, sink, {.block_size = block, .kernel = kernel}).fault;
  return {sink.text, fault};
}

using ArrangeAll = OnEachKernel;
INSTANTIATE_TEST_SUITE_P(Kernels, ArrangeAll, testing::ValuesIn(kernels_here()), kernel_test_name);

constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";

constexpr MemorySource::Access kAccesses[] = {MemorySource::Access::in_order,
                                              MemorySource::Access::anywhere};

// Every block size from 1 to past the length of a line, and reads shorter than a block.
const std::vector<std::pair<std::size_t, std::size_t>> kSplits = [] {
  std::vector<std::pair<std::size_t, std::size_t>> splits;
  for (std::size_t block = 1; block <= 80; ++block)
    splits.emplace_back(block, SIZE_MAX);
  splits.emplace_back(4096, 3);
  splits.emplace_back(Reader::kDefaultBlock, SIZE_MAX);
  return splits;
}();

TEST_P(ArrangeAll, LayoutAndBlockBoundariesDoNotChangeTheOutput) {
  const std::vector<std::string> layouts = {
      "2\n5 1 9 3 7 2 8 4 6\n2 -3 7 2 2 1 0 9 -5\n",
      "2 5 1 9 3 7 2 8 4 6 2 -3 7 2 2 1 0 9 -5",
      "2\r\n5\r\n1\r\n9\r\n3\r\n7\r\n2\r\n8\r\n4\r\n6\r\n2 -3 7\t2 2 1 0 9 -5\r\n",
      "\v\f 2 \t+5 01 9 3 7 2 8 4 006\n\n+2 -3 7 2 2 1 0 9 -000005 trailing",
      std::string(kUtf8Mark) + "2\r\n5 1 9 3 7 2 8 4 6\r\n2 -3 7 2 2 1 0 9 -5\r\n",
  };
  for (const std::string& input : layouts) {
    for (const auto& [block, chunk] : kSplits) {
      for (const MemorySource::Access access : kAccesses) {
        SCOPED_TRACE("input [" + input + "], block " + std::to_string(block));
        const RunResult outcome = run(input, block, chunk, access, GetParam());
        EXPECT_FALSE(outcome.fault);
        EXPECT_EQ(outcome.output,
                  with_platform_line_ends("4 2 3 1 5 9 7 8 6 \n-5 0 1 -3 2 7 2 2 9 \n"));
      }
    }
  }
}

TEST_P(ArrangeAll, StopsAtTheFirstFaultAfterTheCompleteGroups) {
  const std::string mark(kUtf8Mark);
  const std::string first = "5 1 9 3 7 2 8 4 6\n";
  const std::string first_line = with_platform_line_ends("4 2 3 1 5 9 7 8 6 \n");
  const struct {
    std::string input;
    std::string output;
    Position where;
    std::string message;
  } cases[] = {
      {"", "", {1, 1}, "expected a group count, found end of input"},
      {"  \n\t ", "", {2, 3}, "expected a group count, found end of input"},
      {"x3\n", "", {1, 1}, "expected a group count, found \"x3\""},
      {"-1\n" + first, "", {1, 1}, "expected a group count from 0 to 2147483647, found \"-1\""},
      {"2147483648\n",
       "",
       {1, 1},
       "expected a group count from 0 to 2147483647, found \"2147483648\""},
      {"2\n" + first + "1 2 3",
       first_line,
       {3, 6},
       "group 2: expected an integer, found end of input"},
      {"2\n" + first + "1 2 3 x 5",
       first_line,
       {3, 7},
       "group 2: expected an integer, found \"x\""},
      {"2\n" + first + "1 2 3 4 5 6 7 8 2147483648",
       first_line,
       {3, 17},
       "group 2: expected an integer from -2147483648 to 2147483647, found \"2147483648\""},
      {"2\n" + first + "1 -2147483649",
       first_line,
       {3, 3},
       "group 2: expected an integer from -2147483648 to 2147483647, found \"-2147483649\""},
      {"1\n5 1 9 3 7 2 8 4 6x", first_line, {0, 0}, ""},
      {"2\n1 2 3 4 5 6 7 8 9x",
       with_platform_line_ends("1 2 3 4 5 6 7 8 9 \n"),
       {2, 18},
       "group 2: expected an integer, found \"x\""},
      {"1\n1 2 3 - 4 5 6 7 8 9", "", {2, 7}, "group 1: expected an integer, found \"-\""},
      {"2000000000\n" + first,
       first_line,
       {3, 1},
       "group 2: expected an integer, found end of input"},
      // A byte order mark counts in the columns of the first line; only one is skipped, and
      // only at the start.
      {mark + "x", "", {1, 4}, "expected a group count, found \"x\""},
      {mark + "1 1 2 x", "", {1, 10}, "group 1: expected an integer, found \"x\""},
      {mark + mark + "1", "", {1, 4}, "expected a group count, found \"\\xef\\xbb\\xbf1\""},
      {"1\n" + mark + "5", "", {2, 1}, "group 1: expected an integer, found \"\\xef\\xbb\\xbf5\""},
      {" " + mark + "1", "", {1, 2}, "expected a group count, found \"\\xef\\xbb\\xbf1\""},
      {mark.substr(0, 2) + "1", "", {1, 1}, "expected a group count, found \"\\xef\\xbb1\""},
      {"\xff" + mark, "", {1, 1}, "expected a group count, found \"\\xff\\xef\\xbb\\xbf\""},
  };
  for (const auto& c : cases) {
    for (const auto& [block, chunk] : kSplits) {
      for (const MemorySource::Access access : kAccesses) {
        SCOPED_TRACE("input [" + c.input + "], block " + std::to_string(block));
        const RunResult outcome = run(c.input, block, chunk, access, GetParam());
        EXPECT_EQ(outcome.output, c.output);
        ASSERT_EQ(outcome.fault.has_value(), !c.message.empty());
        if (outcome.fault) {
          EXPECT_EQ(outcome.fault->where, c.where);
          EXPECT_EQ(outcome.fault->message, c.message);
        }
      }
    }
  }
}

// UTF-16, either way round, is refused as a whole, before a token is read.
TEST_P(ArrangeAll, RefusesUtf16ByItsMark) {
  for (const std::string& input :
       {"\xff\xfe" + std::string{'1', '\0', ' ', '\0'},
        "\xfe\xff" + std::string{'\0', '1', '\0', ' '}, std::string("\xff\xfe")}) {
    for (const auto& [block, chunk] : kSplits) {
      for (const MemorySource::Access access : kAccesses) {
        SCOPED_TRACE("block " + std::to_string(block) + ", chunk " + std::to_string(chunk));
        const RunResult outcome = run(input, block, chunk, access, GetParam());
        EXPECT_EQ(outcome.output, "");
        ASSERT_TRUE(outcome.fault);
        EXPECT_FALSE(outcome.fault->where);
        EXPECT_EQ(outcome.fault->message,
                  "UTF-16 text; vrel reads ASCII or UTF-8 (save the file in one of those)");
      }
    }
  }
}

// A pipe whose writer holds it open until vrel is done gives no end of input: a run over it
// must end without a read past the last byte it needs, a byte order mark's or a token's.
TEST(ArrangeAll, ReadsNoFurtherThanItNeeds) {
  struct HeldPipe final : Source {
    explicit HeldPipe(std::string_view text) : text(text) {}
    std::size_t read(std::span<char> buffer) override {
      EXPECT_FALSE(text.empty()) << "a read that would wait forever";
      if (text.empty()) return 0;
      buffer[0] = text.front();  // a byte at a time, as a slow writer gives them
      text.remove_prefix(1);
      return 1;
    }
    std::string_view text;
  };
  const std::string mark(kUtf8Mark);
  for (const std::string& input :
       {std::string("0 "), mark + "0 ", mark + "1 1 2 3 4 5 6 7 8 9\n", std::string("\xef\n")}) {
    SCOPED_TRACE(input);
    for (const Scanner scanner : {Scanner::reference, Scanner::fast}) {
      HeldPipe pipe(input);
      StringSink sink;
      arrange_all(pipe, sink, {.scanner = scanner});
    }
  }
}

// A fault after groups that the chunks took is found where one thread takes up again, and its
// position counts the line ends of every chunk before.
TEST_P(ArrangeAll, FaultPositionsAfterChunksCountAllLineEnds) {
  const std::string groups = "1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 x\n";
  for (const char* head : {"3\n", "3\n\n", "3\r\n \n", "3 ", "4\n1 2 3 4 5 6 7 8 9\n"}) {
    const std::string input = head + groups;
    MemorySource reference_source(input);
    StringSink reference_sink;
    const auto reference =
        arrange_all(reference_source, reference_sink, {.scanner = Scanner::reference}).fault;
    ASSERT_TRUE(reference);
    for (std::size_t chunk = 1; chunk <= 64; ++chunk) {
      SCOPED_TRACE("input [" + input + "], chunk " + std::to_string(chunk));
      MemorySource source(input);
      StringSink sink;
      const auto fault =
          arrange_all(source, sink, {.chunk_size = chunk, .kernel = GetParam()}).fault;
      EXPECT_EQ(sink.text, reference_sink.text);
      ASSERT_TRUE(fault);
      EXPECT_EQ(fault->where, reference->where);
      EXPECT_EQ(fault->message, reference->message);
    }
  }
}

TEST(ArrangeAll, UnreadValuesAreNeverMadeUp) {
  // A count larger than the groups present gives the lines of the groups present, no more.
  const RunResult outcome = run("3\n1 2 3 4 5 6 7 8 9\n");
  EXPECT_EQ(outcome.output, with_platform_line_ends("1 2 3 4 5 6 7 8 9 \n"));
  ASSERT_TRUE(outcome.fault);
  EXPECT_EQ(outcome.fault->message, "group 2: expected an integer, found end of input");
}

TEST(ArrangeAll, ReportsAFailedReadOrWrite) {
  // A read that fails is a fault with the system's reason and no place.
  struct FailingSource final : Source {
    std::size_t read(std::span<char>) override { throw SystemError{"in", EIO}; }
  } failing_source;
  StringSink sink;
  auto fault = arrange_all(failing_source, sink).fault;
  ASSERT_TRUE(fault);
  EXPECT_FALSE(fault->where);
  EXPECT_EQ(fault->message, std::strerror(EIO));

  // A read that fails in either of the threads that read chunks, then in the one thread that
  // reads on from there.
  struct FailingChunks final : Source {
    std::size_t read(std::span<char> buffer) override { return count.read(buffer); }
    bool can_read_at() const override { return true; }
    std::size_t read_at(std::uint64_t, std::span<char>) override { throw SystemError{"in", EIO}; }
    MemorySource count{"1 "};
  } failing_chunks;
  fault = arrange_all(failing_chunks, sink).fault;
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->message, std::strerror(EIO));

  struct FullSink final : Sink {
    void write(std::span<const char>) override { throw SystemError{"out", ENOSPC}; }
  } full_sink;
  MemorySource source("1 1 2 3 4 5 6 7 8 9");
  const vrel::Outcome full = arrange_all(source, full_sink);
  EXPECT_FALSE(full.fault);
  ASSERT_TRUE(full.write_failure);
  EXPECT_EQ(full.write_failure->code().value(), ENOSPC);

  // A fault found before the lines ahead of it fail to be written is told with the failure.
  MemorySource faulty("2 1 2 3 4 5 6 7 8 9 x", SIZE_MAX, MemorySource::Access::in_order);
  const vrel::Outcome both = arrange_all(faulty, full_sink);
  ASSERT_TRUE(both.fault);
  EXPECT_EQ(both.fault->message, "group 2: expected an integer, found \"x\"");
  ASSERT_TRUE(both.write_failure);
  EXPECT_EQ(both.write_failure->code().value(), ENOSPC);
}

TEST_P(ArrangeAll, WritesOutputLargerThanItsBuffer) {
  // Enough groups to flush the line buffer several times, with values of every length.
  std::string input = "300000\n";
  std::string expected;
  for (int g = 0; g < 300000; ++g) {
    const auto v = static_cast<std::int32_t>(std::int64_t{g} * 7919 % 2000000000 - 1000000000);
    input += std::to_string(v) + " 1 2 3 4 5 6 7 " + std::to_string(-v) + "\n";
    const Group group = {v, 1, 2, 3, 4, 5, 6, 7, -v};
    for (const auto i : arrange(group))
      expected += std::to_string(group[i]) + ' ';
    expected += kPlatformLineEnd;
  }
  const RunResult outcome = run(input, 1000, SIZE_MAX, MemorySource::Access::in_order, GetParam());
  EXPECT_FALSE(outcome.fault);
  EXPECT_TRUE(outcome.output == expected);  // a diff of megabytes would take too long
}

}  // namespace
}  // namespace vrel
