// Standard input on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "input.hpp"

namespace lexo::input {
namespace {

// The most one call reads: Windows counts in 32 bits.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

[[noreturn]] void fail(int code) {
  throw std::system_error(code, std::generic_category());
}

// Windows' own error codes, as the errno values that strerror can name: the standard library's
// table (a full disk is ENOSPC, a pipe whose reader has gone EPIPE), and EIO for a code that it
// can't name.
int errno_of(DWORD error) {
  const std::error_condition condition =
      std::system_category().default_error_condition(static_cast<int>(error));
  return condition.category() == std::generic_category() ? condition.value() : EIO;
}

}  // namespace

// Windows stops no program for a failed write.
void prepare_standard_streams() {
  _setmode(0, _O_BINARY);
}

std::optional<std::uint64_t> file_offset() {
  struct _stat64 status;
  if (_fstat64(0, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  // A file that calls itself regular yet can't seek is read as the stream it is.
  const __int64 offset = _lseeki64(0, 0, SEEK_CUR);
  if (offset < 0) return std::nullopt;
  return static_cast<std::uint64_t>(offset);
}

std::size_t read(std::span<char> into) {
  const int n = _read(0, into.data(), static_cast<unsigned>(std::min(into.size(), kLargestCall)));
  if (n < 0) fail(errno);
  return static_cast<std::size_t>(n);
}

std::size_t read_at(std::uint64_t position, std::span<char> into) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(0));
  std::size_t got = 0;
  while (got < into.size()) {
    // A read at an offset moves the file's own position too; seek() sets it at the end.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position + got);
    at.OffsetHigh = static_cast<DWORD>((position + got) >> 32);
    DWORD n = 0;
    const auto size = static_cast<DWORD>(std::min(into.size() - got, kLargestCall));
    // A handle opened for overlapped reads finishes the read later; waiting for it is enough.
    if (ReadFile(file, into.data() + got, size, &n, &at) == 0 &&
        !(GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(file, &at, &n, TRUE) != 0)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      fail(errno_of(error));
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

void seek(std::uint64_t position) {
  if (_lseeki64(0, static_cast<__int64>(position), SEEK_SET) < 0) fail(errno);
}

std::uint64_t file_size() {
  struct _stat64 status;
  if (_fstat64(0, &status) != 0) fail(errno);
  return static_cast<std::uint64_t>(status.st_size);
}

// Files are not mapped here. A view whose file lost bytes (cut short over a network share, the
// medium gone) raises an in-page error where it is read, in the middle of a scan. Turning that
// into a report needs structured exception handling around each scan, which mingw's g++ lacks;
// a vectored handler sees the error but could only go on by putting other memory in place of
// the view, which Windows can't do without a moment when the address is free for any other
// mapping. Reads by position serve instead, and a file that shrinks under them is reported.
std::size_t map_granularity() {
  return std::size_t{64} << 10;
}

const char* map(std::uint64_t, std::size_t) {
  return nullptr;
}

bool lost_bytes(const char*) {
  return false;
}

void unmap(const char*, std::size_t) {}

}  // namespace lexo::input
