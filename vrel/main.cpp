// vrel: reads a count and groups of nine integers from "vrel.in" and writes each group,
// arranged around its first value, as one line of "vrel.out".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "files/files.hpp"
#include "stream/arrange.hpp"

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

// Reports a failure on a line of its own, after the program's name.
void warn(const std::string& what) {
  std::fprintf(stderr, "vrel: %s\n", what.c_str());
}

// What a failure of the system says, after the file it concerns.
std::string describe(const vrel::SystemError& error) {
  return error.file + ": " + std::strerror(error.code().value());
}

// Where the input's fault lies and what it is.
std::string describe(const vrel::InputError& fault) {
  std::string place;  // "LINE:COL:", where the fault has a place
  if (fault.where)
    place = std::to_string(fault.where->line) + ':' + std::to_string(fault.where->column) + ':';
  return std::string(kInputName) + ':' + place + ' ' + fault.message;
}

// Runs `step`, a call of the file layer, and reports the failure of the system it meets, if
// any; returns whether it succeeded.
template <class Step>
bool attempt(Step step) {
  try {
    step();
    return true;
  } catch (const vrel::SystemError& error) {
    warn(describe(error));
    return false;
  }
}

// Prints the answer to --help or --version; returns the exit status.
int answer(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  warn(describe(vrel::SystemError{"standard output", errno}));
  return 1;
}

// Tells that vrel.out is vrel.in; returns false, for the run's outcome.
bool refuse_same_file() {
  warn(std::string(kOutputName) + ": is the same file as " + kInputName);
  return false;
}

// Tells that vrel.out is left as it was, as it may be vrel.in, which can't be looked up;
// returns false, for the run's outcome.
bool leave_output() {
  warn(std::string(kOutputName) + ": left as it was, as " + kInputName + " can't be looked up");
  return false;
}

// Arranges vrel.in into vrel.out; returns whether all went well, having reported each failure
// on a line of its own, in the order of the steps that met them: opening vrel.in, opening and
// emptying vrel.out, reading vrel.in and writing vrel.out, closing vrel.out.
bool arrange_files() {
  // vrel.in is looked up before it is opened: a named pipe's open waits for a writer, which
  // never comes where vrel.out is that pipe too.
  const vrel::File::Found input_found = vrel::File::look_up(kInputName);
  if (input_found.pipe && vrel::File::look_up(kOutputName).identity == input_found.identity)
    return refuse_same_file();
  std::optional<vrel::InputFile> input;
  bool ok = attempt([&] { input.emplace(kInputName); });
  // The output file is created, or emptied, even when the input can't be read; but it is
  // opened without emptying it, so that an output that is the input itself loses nothing. An
  // input that exists but can't be opened is known by its name; one that can't even be looked
  // up may be vrel.out, which is left as it is; and where nothing is, vrel.out is not made if
  // that would make vrel.in (a link that leads where vrel.in would be), nor where that can't be
  // told: links of vrel.out's that can't be followed are told as a failure to open it would be,
  // and vrel.in's as a vrel.in that can't be looked up.
  if (!input && !input_found.missing() && input_found.error != 0) return leave_output();
  if (!input && input_found.missing()) {
    try {
      if (vrel::File::lead_to_one_place(kOutputName, kInputName)) return false;
    } catch (const vrel::SystemError& error) {
      if (error.file != kOutputName) return leave_output();
      warn(describe(error));
      return false;
    }
  }
  std::optional<vrel::OutputFile> output;
  if (!attempt([&] { output.emplace(kOutputName); })) return false;
  if (input ? output->is_same_file_as(*input) : output->is_same_file_as(input_found))
    return refuse_same_file();
  output->empty();  // may go on while vrel.in is read
  // What reading and writing met is told once the emptying is: the input's fault, then a
  // write that failed.
  vrel::Outcome outcome;
  bool out_of_memory = false;
  try {
    if (input) outcome = vrel::arrange_all(*input, *output);
  } catch (const std::bad_alloc&) {
    out_of_memory = true;  // the lines before stay in vrel.out
  }
  ok = attempt([&] { output->emptied(); }) && ok;
  if (outcome.fault) warn(describe(*outcome.fault));
  if (outcome.write_failure) warn(describe(*outcome.write_failure));
  if (out_of_memory) warn("out of memory");
  ok = outcome.ok() && !out_of_memory && ok;
  return attempt([&] { output->close(); }) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  vrel::fail_writes_rather_than_stop();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return answer(kUsage);
    if (argument == "--version") return answer(kVersion);
  }
  try {
    return arrange_files() ? 0 : 1;
  } catch (const std::bad_alloc&) {
    warn("out of memory");
    return 1;
  }
}
