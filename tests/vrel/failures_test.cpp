// Every failure a run can meet (a fault in the text, a read that fails, a write that fails)
// placed everywhere: in the first chunk, in a later one, at every chunk edge and past the last
// group. A run ends the same way, byte for byte and line for line, on one thread and on two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/group.hpp"
#include "line_end.hpp"
#include "stream/arrange.hpp"

namespace vrel {
namespace {

// A file with a bad block at `bad`: a read stops short of it, and a read from it on fails, as
// a read of a file on a disk does; it can be read anywhere, or only in order.
class BadBlockSource final : public Source {
 public:
  BadBlockSource(std::string_view text, std::uint64_t bad, bool anywhere)
      : text_(text), bad_(bad), anywhere_(anywhere) {}
  std::size_t read(std::span<char> buffer) override {
    const std::size_t n = read_at(read_, buffer);
    read_ += n;
    return n;
  }
  bool can_read_at() const override { return anywhere_; }
  std::size_t read_at(std::uint64_t offset, std::span<char> buffer) override {
    if (offset >= bad_) throw SystemError{"vrel.in", EIO};
    if (offset >= text_.size()) return 0;
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>({buffer.size(), bad_ - offset, text_.size() - offset}));
    std::memcpy(buffer.data(), text_.data() + offset, n);
    return n;
  }

 private:
  std::string_view text_;
  std::uint64_t bad_;
  bool anywhere_;
  std::uint64_t read_ = 0;
};

// A disk with room for `room` bytes: a write takes what fits, then fails.
class FillingSink final : public Sink {
 public:
  explicit FillingSink(std::size_t room) : room_(room) {}
  void write(std::span<const char> bytes) override {
    const std::size_t fits = std::min(bytes.size(), room_ - text.size());
    text.append(bytes.data(), fits);
    if (fits < bytes.size()) throw SystemError{"vrel.out", ENOSPC};
  }
  std::string text;

 private:
  std::size_t room_;
};

// What a run leaves: vrel.out, and the diagnostics in order (none where it succeeds).
struct RunResult {
  std::string output;
  std::vector<std::string> told;
  friend bool operator==(const RunResult&, const RunResult&) = default;
};

std::ostream& operator<<(std::ostream& out, const RunResult& outcome) {
  out << "output [" << outcome.output << "], told";
  for (const std::string& line : outcome.told)
    out << " [" << line << "]";
  return out;
}

std::string told(const InputError& fault) {
  std::string place;
  if (fault.where)
    place = std::to_string(fault.where->line) + ':' + std::to_string(fault.where->column) + ':';
  return "vrel.in:" + place + ' ' + fault.message;
}

std::string told(const SystemError& error) {
  return error.file + ": " + std::strerror(error.code().value());
}

// The ways a run can read: one thread on the fast path or the reference scanner, in blocks of
// any size, or two threads in chunks of any size.
struct Route {
  const char* name;
  bool two_threads;
  Scanner scanner;
  std::size_t block;
  std::size_t chunk;
};

// Blocks larger than the input read it as the default blocks do, at less cost to allocate.
constexpr std::size_t kLargeBlock = 4096;

constexpr Route kRoutes[] = {
    {"one thread", false, Scanner::fast, kLargeBlock, kDefaultChunk},
    {"one thread in blocks of 5", false, Scanner::fast, 5, kDefaultChunk},
    {"the reference scanner", false, Scanner::reference, 7, kDefaultChunk},
    {"two threads in chunks of 64", true, Scanner::fast, kLargeBlock, 64},
    {"two threads in chunks of 7", true, Scanner::fast, kLargeBlock, 7},
};

RunResult run(const Route& route, const std::string& input, std::uint64_t bad, std::size_t room) {
  BadBlockSource source(input, bad, route.two_threads);
  FillingSink sink(room);
  RunResult outcome;
  const vrel::Outcome met =
      arrange_all(source, sink,
                  {.block_size = route.block, .scanner = route.scanner, .chunk_size = route.chunk});
  if (met.fault) outcome.told.push_back(told(*met.fault));
  if (met.write_failure) outcome.told.push_back(told(*met.write_failure));
  outcome.output = std::move(sink.text);
  return outcome;
}

// 12 groups that the count asks for, of values of every width, on lines of their own, and two
// more past them: 8 chunks of 64 bytes, the last ones past the last group.
struct Input {
  std::string text;
  std::vector<std::size_t> line_ends;  // of the groups asked for, where each group ends
  std::vector<std::string> lines;      // what each of them writes
};

Input make_input() {
  Input input{"12\n", {}, {}};
  for (int g = 0; g < 14; ++g) {
    Group group;
    std::string text;
    for (std::size_t i = 0; i < kGroupSize; ++i) {
      group[i] = static_cast<std::int32_t>((g * 7 + static_cast<int>(i) * 13) % 23 - 11) *
                 (g % 3 == 0 ? 1 : 1000 * g + 1);
      text += std::to_string(group[i]) + (i + 1 < kGroupSize ? " " : "\n");
    }
    input.text += text;
    if (g >= 12) continue;
    input.line_ends.push_back(input.text.size() - 1);
    std::string line;
    for (const auto i : arrange(group))
      line += std::to_string(group[i]) + ' ';
    input.lines.push_back(line + std::string(kPlatformLineEnd));
  }
  input.text += "   \n";
  return input;
}

// Runs the input on every route; expects each route's outcome to be the first one's, and
// returns it.
RunResult run_everywhere(const std::string& input, std::uint64_t bad, std::size_t room) {
  RunResult first = run(kRoutes[0], input, bad, room);
  for (const Route& route : std::span(kRoutes).subspan(1))
    EXPECT_EQ(run(route, input, bad, room), first) << route.name;
  return first;
}

// Failures are told by what the kernels share: the best kernel here stands for all, as the
// other tests compare every kernel with the reference scanner.

constexpr std::uint64_t kNoBadBlock = UINT64_MAX;
constexpr std::size_t kNoLimit = SIZE_MAX;

// A read that fails at any byte, the last group's line end and the end of the input included:
// the lines of the groups that ended before it are written (a group ends with the byte after
// its last value, which must be read), then the system's reason; past the last group, the run
// succeeds.
TEST(Failures, ReadErrorAnywhere) {
  const Input input = make_input();
  for (std::uint64_t bad = 0; bad <= input.text.size(); ++bad) {
    SCOPED_TRACE("bad block at " + std::to_string(bad));
    std::string lines;
    std::size_t ended = 0;
    for (; ended < input.line_ends.size() && input.line_ends[ended] < bad; ++ended)
      lines += input.lines[ended];
    RunResult expected{lines, {}};
    if (ended < input.line_ends.size())
      expected.told = {"vrel.in: " + std::string(std::strerror(EIO))};
    EXPECT_EQ(run_everywhere(input.text, bad, kNoLimit), expected);
  }
}

// A fault in the text at any byte, a stray "x": whatever the groups before it, and whether or
// not it lies past the last group.
TEST(Failures, FaultInTheTextAnywhere) {
  const Input input = make_input();
  const std::size_t last_value = input.text.rfind(' ', input.line_ends.back()) + 1;
  for (std::size_t at = 0; at < input.text.size(); ++at) {
    std::string text = input.text;
    text[at] = 'x';
    SCOPED_TRACE("x at " + std::to_string(at));
    const RunResult outcome = run_everywhere(text, kNoBadBlock, kNoLimit);
    // An "x" in the last value asked for may end it early and leave its group whole.
    if (at < last_value) {
      EXPECT_FALSE(outcome.told.empty());
    } else if (at > input.line_ends.back()) {
      EXPECT_TRUE(outcome.told.empty());
    }
  }
}

// A disk that fills after any number of bytes: what fits is written, then the failure is told,
// after the first fault in the input, wherever that lies, or the first read that failed.
TEST(Failures, WriteFailureAfterAnyByteWithAnyFault) {
  const Input input = make_input();
  std::string all_lines;
  for (const std::string& line : input.lines)
    all_lines += line;
  // A fault in the text in the first chunk, in a later one, at a chunk edge, and past the
  // last group; or a read that fails in the same places.
  const std::size_t edge = 2 + 3 * 64;
  const std::size_t places[] = {10, 300, edge - 1, edge, edge + 1, input.line_ends.back() + 2};
  struct Fault {
    std::string text;
    std::uint64_t bad;
  };
  std::vector<Fault> faults = {{input.text, kNoBadBlock}};
  for (const std::size_t at : places) {
    std::string text = input.text;
    text[at] = 'x';
    faults.push_back({text, kNoBadBlock});
    faults.push_back({input.text, at});
  }
  for (const Fault& fault : faults) {
    const RunResult unlimited = run_everywhere(fault.text, fault.bad, kNoLimit);
    for (std::size_t room = 0; room <= all_lines.size(); room += 9) {
      SCOPED_TRACE("input [" + fault.text + "], bad block at " + std::to_string(fault.bad) +
                   ", room " + std::to_string(room));
      RunResult expected = unlimited;
      if (room < unlimited.output.size()) {
        expected.output.resize(room);
        expected.told.push_back("vrel.out: " + std::string(std::strerror(ENOSPC)));
      }
      EXPECT_EQ(run_everywhere(fault.text, fault.bad, room), expected);
    }
  }
}

// A fault in the text and a read that fails: the one that comes first is told. A read that
// fails within the token that a fault's diagnostic shows is told instead.
TEST(Failures, TheEarlierOfAFaultAndAReadErrorIsTold) {
  const Input input = make_input();
  for (const std::size_t at : {std::size_t{10}, std::size_t{194}, std::size_t{300}}) {
    std::string text = input.text;
    text[at] = 'x';
    const std::size_t token_end = text.find_first_of(" \n", at);
    const RunResult fault_alone = run_everywhere(text, kNoBadBlock, kNoLimit);
    for (std::uint64_t bad = 0; bad <= text.size(); bad += 3) {
      SCOPED_TRACE("x at " + std::to_string(at) + ", bad block at " + std::to_string(bad));
      const RunResult both = run_everywhere(text, bad, kNoLimit);
      if (bad > token_end) {
        EXPECT_EQ(both, fault_alone);
      } else if (bad <= at) {
        EXPECT_EQ(both, run_everywhere(input.text, bad, kNoLimit));
      }
    }
  }
}

}  // namespace
}  // namespace vrel
