// vrel: reads a count and groups of nine integers from "vrel.in" and writes each group,
// arranged around its first value, as one line of "vrel.out".
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "arrange.hpp"
#include "files.hpp"

namespace {

constexpr const char* kInputName = "vrel.in";
constexpr const char* kOutputName = "vrel.out";

constexpr const char* kUsage =
    "Usage: vrel [--help] [--version]\n"
    "Reads a count and groups of nine integers from vrel.in in the current directory and\n"
    "writes each group, rearranged around its first value, as one line of vrel.out.\n"
    "Other arguments are ignored. Exits with 0 on success, and with 1 after a one-line\n"
    "diagnostic on standard error on any failure.\n";
constexpr const char* kVersion = "vrel " FILTERS_VERSION "\n";

void complain(const char* file, int code) {
  std::fprintf(stderr, "vrel: %s: %s\n", file, std::strerror(code));
}

// Prints the answer to --help or --version; returns the exit status.
int answer(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
    complain("standard output", errno);
    return 1;
  }
  return 0;
}

// Arranges vrel.in into vrel.out; returns whether all went well, having reported each failure.
bool arrange_files() {
  std::optional<vrel::InputFile> input;
  std::optional<vrel::OutputFile> output;
  bool ok = true;
  try {
    input.emplace(kInputName);
  } catch (const vrel::SystemError& error) {
    complain(kInputName, error.code);
    ok = false;
  }
  // The output file is created, or emptied, even when the input can't be read; but it is
  // opened without emptying it, so that an output that is the input itself loses nothing.
  try {
    output.emplace(kOutputName);
  } catch (const vrel::SystemError& error) {
    complain(kOutputName, error.code);
    return false;
  }
  if (input && output->is_same_file_as(*input)) {
    std::fprintf(stderr, "vrel: %s: is the same file as %s\n", kOutputName, kInputName);
    return false;
  }
  try {
    output->empty();  // may go on while vrel.in is read
    const auto fault = input ? vrel::arrange_all(*input, *output) : std::nullopt;
    output->emptied();  // a vrel.out that can't be emptied is the failure to report
    if (fault) {
      std::string place;  // "LINE:COL:", where the fault has a place
      if (fault->where)
        place =
            std::to_string(fault->where->line) + ':' + std::to_string(fault->where->column) + ':';
      std::fprintf(stderr, "vrel: %s:%s %s\n", kInputName, place.c_str(), fault->message.c_str());
      ok = false;
    }
  } catch (const vrel::SystemError& error) {
    complain(error.file.c_str(), error.code);
    ok = false;
  }
  try {
    output->close();
  } catch (const vrel::SystemError& error) {
    complain(kOutputName, error.code);
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of vrel.out that has gone away, or a limit on the size of files, makes a write
  // fail, to be reported like any other, rather than end the program without a word.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return answer(kUsage);
    if (argument == "--version") return answer(kVersion);
  }
  try {
    return arrange_files() ? 0 : 1;
  } catch (const std::bad_alloc&) {
    // The lines written before stay in vrel.out.
    std::fputs("vrel: out of memory\n", stderr);
    return 1;
  }
}
