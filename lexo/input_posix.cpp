// Standard input on POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "input.hpp"

namespace lexo::input {
namespace {

static_assert(sizeof(off_t) == 8, "positions past 2 GiB need a 64-bit off_t");

[[noreturn]] void fail() {
  throw std::system_error(errno, std::generic_category());
}

}  // namespace

void read_bytes_as_they_are() {}

std::optional<std::uint64_t> file_offset() {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Some files call themselves regular yet can't seek, as a kernel's trace pipes: they are read
  // as the stream they are.
  const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (offset < 0) return std::nullopt;
  return static_cast<std::uint64_t>(offset);
}

std::size_t read(std::span<char> into) {
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, into.data(), into.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail();
  return static_cast<std::size_t>(n);
}

std::size_t read_at(std::uint64_t position, std::span<char> into) {
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t n = pread(STDIN_FILENO, into.data() + got, into.size() - got,
                            static_cast<off_t>(position + got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fail();
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void seek(std::uint64_t position) {
  if (lseek(STDIN_FILENO, static_cast<off_t>(position), SEEK_SET) < 0) fail();
}

}  // namespace lexo::input
