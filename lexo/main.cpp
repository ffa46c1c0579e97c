// lexo: reads two words from standard input and prints how the first compares with the
// second, byte by byte: -1, 0 or 1, with no line end.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "file.hpp"
#include "input.hpp"
#include "words.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: lexo [--help] [--version]\n"
    "Reads two words from standard input and prints -1, 0 or 1 as the first sorts before,\n"
    "equal to or after the second, byte by byte, with no line end.\n"
    "Other arguments are ignored. Exits with 0 on success, and with 1 after a one-line\n"
    "diagnostic on standard error on any failure.\n";
constexpr const char* kVersion = "lexo " FILTERS_VERSION "\n";

// Whether a regular file is read through mappings, as the build chose (-DLEXO_MAP_FILES=ON),
// or by position. Two equal words of 300 MB from the page cache, on a 2-core AMD EPYC virtual
// machine where each page fault is dear: 0.70 s through mappings, 0.18 s by position (cmp of
// the same words: 0.39 s).
constexpr bool kMapFiles = LEXO_MAP_FILES;

// Reports a failure on a line of its own, after the program's name; returns the exit status.
int warn(const char* what, const char* reason) {
  std::fprintf(stderr, "lexo: %s: %s\n", what, reason);
  return 1;
}

// Writes `text` to standard output; returns the exit status.
int print(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0)
    return warn("standard output", std::strerror(errno));
  return 0;
}

// Prints how the two words compare, once found; returns the exit status.
int answer(const lexo::WordComparer& words) {
  if (words.count() < 2) {
    std::fprintf(stderr, "lexo: expected two words, found %s\n",
                 words.count() == 0 ? "none" : "one");
    return 1;
  }
  static const char* const kResults[] = {"-1", "0", "1"};
  return print(kResults[words.order() + 1]);
}

// Reads two words from standard input and prints how they compare; returns the exit status.
// A regular file is read in place where it can be mapped, and by position where it can't, and
// its first word brought again, so that no word is held; any other input is read as it comes,
// and its first word held.
int compare_words() {
  const std::optional<std::uint64_t> start = lexo::input::file_offset();
  if (!start) {
    lexo::WordComparer words;
    while (!words.done()) {
      const std::size_t n = lexo::input::read(words.space());
      if (n == 0) break;
      words.arrived(n);
    }
    return answer(words);
  }
  lexo::InputFile file(*start, {}, kMapFiles);
  lexo::WordComparer words(file);
  lexo::read_words(words, file);
  // The next reader of the same open file gets the rest; a pipe can't give back what was read.
  lexo::input::seek(*start + words.taken());
  return answer(words);
}

}  // namespace

int main(int argc, char** argv) {
  lexo::input::prepare_standard_streams();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return print(kUsage);
    if (argument == "--version") return print(kVersion);
  }
  try {
    return compare_words();
  } catch (const std::bad_alloc&) {
    std::fputs("lexo: out of memory\n", stderr);
    return 1;
  } catch (const std::system_error& error) {
    return warn("standard input", std::strerror(error.code().value()));
  } catch (const lexo::InputShrank& error) {
    return warn("standard input", error.what());
  }
}
