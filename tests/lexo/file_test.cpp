// lexo's regular file on standard input, read through windows a few pages wide: mapped, and read
// by position where mapping is not allowed or not possible. Files of the tests' own are put on
// standard input, and cut short or made to grow between windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "file.hpp"
#include "input.hpp"

namespace lexo {
namespace {

// The file of the tests, in the system's temporary directory, named for this process so that
// builds tested at once don't share it, and removed when the tests end. Not in the build tree:
// the 32-bit Windows tests may run in a guest system that sees the tree through a share whose
// loose caching lets a file just written read as empty.
class TestFile {
 public:
  TestFile()
      : path_(std::filesystem::temp_directory_path() /
              ("lexo_file_test." + std::to_string(std::random_device{}()))) {}
  TestFile(const TestFile&) = delete;
  TestFile& operator=(const TestFile&) = delete;
  ~TestFile() {
    std::fclose(stdin);  // which holds the file open, and Windows removes no open file
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& test_file() {
  static const TestFile file;
  return file.path();
}

// Puts `bytes` on standard input, as the test's file.
void put_on_stdin(const std::string& bytes) {
  std::ofstream(test_file(), std::ios::binary | std::ios::trunc) << bytes;
  ASSERT_NE(std::freopen(test_file().string().c_str(), "rb", stdin), nullptr);
}

void append(const std::string& bytes) {
  std::ofstream(test_file(), std::ios::binary | std::ios::app) << bytes;
}

// Whether the system maps files; where it doesn't, the mapped route is the read one.
bool maps_files() {
  static const bool maps = [] {
    put_on_stdin("probe");
    const char* const mapping = input::map(0, 5);
    if (mapping != nullptr) input::unmap(mapping, 5);
    return mapping != nullptr;
  }();
  return maps;
}

// Mapped, or read by position.
enum class Route { mapped, read };

std::vector<Route> routes() {
  if (maps_files()) return {Route::mapped, Route::read};
  return {Route::read};
}

// Windows of one mapping unit, or reads of 4 KiB, so that words cross their edges in a few
// kilobytes.
const WindowSizes kSmallWindows = {1, 4096};

std::size_t window_size(Route route) {
  return route == Route::mapped ? input::map_granularity() : kSmallWindows.read;
}

std::ostream& operator<<(std::ostream& out, Route route) {
  return out << (route == Route::mapped ? "mapped" : "read");
}

// What the words held in memory make of `text`: the measure.
struct Outcome {
  std::size_t count;
  int order;  // when count is 2
  std::uint64_t taken;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << outcome.count << " words, order " << outcome.order << ", " << outcome.taken
             << " bytes taken";
}

Outcome outcome_of(const WordComparer& words) {
  return {words.count(), words.count() == 2 ? words.order() : 0, words.taken()};
}

Outcome held_outcome(std::string_view text) {
  WordComparer words;
  feed(words, text);
  return outcome_of(words);
}

// Reads the words of the file on standard input from `start` on, and leaves its offset just
// after them, as lexo does.
Outcome read_file(std::uint64_t start, Route route, const WindowSizes& sizes) {
  InputFile file(start, sizes, route == Route::mapped);
  WordComparer words(file);
  read_words(words, file);
  input::seek(start + words.taken());
  return outcome_of(words);
}

// A word of `size` bytes that differs from its neighbours in the file.
std::string word(std::size_t size) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>('b' + i % 23);
  return bytes;
}

// A first word that ends a byte before a window's edge, at it or a byte after, in the first
// window or the second, from a start at the file's beginning or inside its first mapping unit;
// against a second word that is shorter, equal, longer, or differs in its last byte, and that
// ends at the same edges of the window that brings the first again. The offset is left just
// after the second word.
TEST(InputFile, ComparesWordsAcrossWindowEdges) {
  for (const Route route : routes()) {
    const std::size_t window = window_size(route);
    for (const std::size_t start : {std::size_t{0}, std::size_t{5}}) {
      for (const std::size_t edge : {window, 2 * window}) {
        for (const std::size_t length : {edge - 1, edge, edge + 1}) {
          const std::string first = word(length);
          std::string lower = first, higher = first;
          --lower.back();
          ++higher.back();
          for (const std::string& second :
               {first.substr(0, length - 1), first, first + "a", lower, higher}) {
            std::string text(start, 'x');
            text.append(first).append("\n").append(second).append(" rest");
            SCOPED_TRACE(testing::Message() << route << ", from " << start << ", a first word of "
                                            << length << ", a second of " << second.size());
            put_on_stdin(text);
            const Outcome expected = held_outcome(std::string_view(text).substr(start));
            EXPECT_EQ(read_file(start, route, kSmallWindows), expected);
            EXPECT_EQ(input::file_offset(), start + expected.taken);
          }
        }
      }
    }
  }
}

// The file cut short right after the scanning window has moved for the nth time, anywhere. A
// cut short of the white space that ends the second word is reported where it falls in the
// mapped window just placed: bytes there read as zeros, or fault. Elsewhere, the answer is the
// one from the whole file, where what was needed had been read, or from the file as cut,
// where nothing had been read past the cut; or the loss is reported. A cut past the second
// word changes nothing.
TEST(InputFile, ReportsAFileCutShortWhileItIsRead) {
  for (const Route route : routes()) {
#ifdef MAPPING_FAULTS_MISPLACED
    // The emulator this build runs under tells a fault in a mapping at the wrong address, a
    // page on, so that lexo can't know it for its own.
    if (route == Route::mapped) continue;
#endif
    const std::size_t window = window_size(route);
    std::string text = " ";
    text.append(word(window + 100)).append(" ").append(word(window + 100)).append("\nrest");
    const Outcome whole = held_outcome(text);
    std::vector<std::size_t> cuts;
    // Every 23rd byte, which falls on every place in a 4 KiB page in turn.
    for (std::size_t cut = 0; cut < text.size(); cut += 23)
      cuts.push_back(cut);
    for (const std::size_t edge : {window, 2 * window})
      cuts.insert(cuts.end(), {edge - 1, edge, edge + 1});
    const auto taken = static_cast<std::size_t>(whole.taken);
    cuts.insert(cuts.end(), {taken, taken + 1});
    for (std::size_t moves = 1; moves <= 3; ++moves) {
      for (const std::size_t cut : cuts) {
        SCOPED_TRACE(testing::Message() << route << ", cut at " << cut << " after the window moved "
                                        << moves << " times");
        put_on_stdin(text);
        InputFile file(0, kSmallWindows, route == Route::mapped);
        WordComparer words(file);
        std::uint64_t window_end = 0;  // of the window that the scan is in
        std::size_t moved = 0;
        bool cut_in_window = false;  // the cut fell short of the end of the window just placed
        bool shrank = false;
        try {
          while (!words.done()) {
            const std::string_view bytes = file.ahead(words.taken());
            const std::uint64_t end = words.taken() + bytes.size();
            if (end != window_end) {
              window_end = end;
              if (++moved == moves) {
                std::filesystem::resize_file(test_file(), cut);
                cut_in_window = cut < end;
              }
            }
            if (bytes.empty()) {
              words.ended();
              break;
            }
            words.arrived_in_place(bytes);
          }
          file.check_holds(words.taken());
        } catch (const InputShrank&) {
          shrank = true;
        }
        const Outcome outcome = outcome_of(words);
        if (cut > whole.taken) {
          EXPECT_FALSE(shrank);
          EXPECT_EQ(outcome, whole);
        } else if (route == Route::mapped && cut_in_window) {
          EXPECT_TRUE(shrank);
        } else if (!shrank && outcome != whole) {
          EXPECT_EQ(outcome, held_outcome(std::string_view(text).substr(0, cut)));
        }
      }
    }
  }
}

// A file that grows while it is read is read as far as it goes: the second word goes on into
// what was added after its window.
TEST(InputFile, ReadsAFileThatGrows) {
  for (const Route route : routes()) {
    SCOPED_TRACE(testing::Message() << route);
    put_on_stdin("abc ab");
    InputFile file(0, kSmallWindows, route == Route::mapped);
    WordComparer words(file);
    words.arrived_in_place(file.ahead(0));
    append("c rest");
    read_words(words, file);
    EXPECT_EQ(outcome_of(words), (Outcome{2, 0, 7}));
  }
}

// Where the system maps files, a small one is mapped; a file of /proc, which can't be, is read
// by position.
TEST(InputFile, ReadsByPositionWhatCantBeMapped) {
  const bool maps = maps_files();
  put_on_stdin("abc abd");
  {
    InputFile file(0);
    WordComparer words(file);
    read_words(words, file);
    EXPECT_EQ(outcome_of(words), (Outcome{2, -1, 7}));
    EXPECT_EQ(file.mapped(), maps);
  }
  const char* const unmappable = "/proc/version";
  std::ifstream copy(unmappable, std::ios::binary);
  if (!copy) GTEST_SKIP() << "no " << unmappable << " here";
  ASSERT_NE(std::freopen(unmappable, "rb", stdin), nullptr);
  InputFile file(0);
  WordComparer words(file);
  read_words(words, file);
  EXPECT_FALSE(file.mapped());
  const std::string text(std::istreambuf_iterator<char>(copy), {});
  EXPECT_EQ(outcome_of(words), held_outcome(text));
}

}  // namespace
}  // namespace lexo
