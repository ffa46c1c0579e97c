// lexo: reads two words from standard input and prints how the first compares with the
// second, byte by byte: -1, 0 or 1, with no line end.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "words.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr const char* kUsage =
    "Usage: lexo [--help] [--version]\n"
    "Reads two words from standard input and prints -1, 0 or 1 as the first sorts before,\n"
    "equal to or after the second, byte by byte, with no line end.\n"
    "Other arguments are ignored. Exits with 0 on success, and with 1 after a one-line\n"
    "diagnostic on standard error on any failure.\n";
constexpr const char* kVersion = "lexo " FILTERS_VERSION "\n";

// Reads what standard input has ready, up to `size` bytes, without waiting for more, so the
// answer comes as soon as the second word ends, even at a terminal. Returns 0 at the end of
// the input and -1 on failure.
long read_some(char* buffer, std::size_t size) {
#ifdef _WIN32
  return _read(0, buffer, static_cast<unsigned>(size));
#else
  ssize_t n;
  do {
    n = read(STDIN_FILENO, buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
#endif
}

int complain(const char* what, int code) {
  std::fprintf(stderr, "lexo: %s: %s\n", what, std::strerror(code));
  return 1;
}

// Writes `text` to standard output; returns the exit status.
int print(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0)
    return complain("standard output", errno);
  return 0;
}

// Leaves standard input, when it is a regular file, just after the second word, so that the
// next reader of the same open file gets the rest; a pipe can't give back what was read.
// Returns false, with errno set, when it can't.
bool give_back(std::uint64_t unused) {
  if (unused == 0) return true;
#ifdef _WIN32
  struct _stat64 status;
  if (_fstat64(0, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return true;
  return _lseeki64(0, -static_cast<__int64>(unused), SEEK_CUR) >= 0;
#else
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return true;
  return lseek(STDIN_FILENO, -static_cast<off_t>(unused), SEEK_CUR) >= 0;
#endif
}

// Reads two words from standard input and prints how they compare; returns the exit status.
int compare_words() {
  lexo::WordComparer words;
  while (!words.done()) {
    const std::span<char> space = words.space();
    const long n = read_some(space.data(), space.size());
    if (n < 0) return complain("standard input", errno);
    if (n == 0) break;
    const std::size_t used = words.arrived(static_cast<std::size_t>(n));
    if (!give_back(static_cast<std::size_t>(n) - used)) return complain("standard input", errno);
  }
  if (words.count() < 2) {
    std::fprintf(stderr, "lexo: expected two words, found %s\n",
                 words.count() == 0 ? "none" : "one");
    return 1;
  }
  static const char* const kResults[] = {"-1", "0", "1"};
  return print(kResults[words.order() + 1]);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that has gone away, or a limit on the size of files, makes a write fail, to be
  // reported like any other, rather than end the program without a word.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return print(kUsage);
    if (argument == "--version") return print(kVersion);
  }
#ifdef _WIN32
  // Words are bytes: no line end translation, and no end of input at a Ctrl-Z.
  _setmode(0, _O_BINARY);
#endif
  try {
    return compare_words();
  } catch (const std::bad_alloc&) {
    std::fputs("lexo: out of memory\n", stderr);
    return 1;
  }
}
