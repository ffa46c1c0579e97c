/*
 * Opens, reads, empties, writes and closes files through the system's own calls, once for Windows
 * and once for POSIX, with the code both share at the end. Opening records whether the file is
 * regular, its identity and its size, and those later decide whether it can be read at offsets and
 * how it is emptied. Emptying may run on a second thread that shares the descriptor and the stored
 * error with its owner, so writing and closing first join that thread. Failures surface as
 * SystemError carrying the file's name and an errno value.
 */
#include "files.hpp"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "parallel.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vrel {

namespace {

// The most one call reads or writes: Windows counts in 32 bits, and POSIX allows no more than
// SSIZE_MAX.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

// A 3 GiB span gives 1 GiB, so a call may cover only part of its buffer: the write loops go round
// again, while a read simply returns the shorter count.
std::size_t call_size(std::span<const char> bytes) {
  return std::min(bytes.size(), kLargestCall);
}

// The smallest file worth emptying on a thread of its own: below it, starting the thread
// takes longer than the emptying.
constexpr std::uint64_t kEmptyingAside = std::uint64_t{1} << 20;

}  // namespace

#ifdef _WIN32

namespace {

HANDLE handle_of(int descriptor) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// Windows' own error codes, as the errno values that strerror can name.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

}  // namespace

File::File(const char* name, bool for_writing) : name_(name) {
  // Binary mode keeps line ends untranslated, so byte counts and offsets match what is on disk.
  descriptor_ = for_writing ? _open(name, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                                    _S_IREAD | _S_IWRITE)
                            : _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor_ < 0) throw SystemError{name, errno};
  const HANDLE handle = handle_of(descriptor_);
  regular_ = GetFileType(handle) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION information;
  // If this query fails, the size stays 0 and the identity unset: the file is then read in order
  // and matches no other.
  if (regular_ && GetFileInformationByHandle(handle, &information) != 0) {
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    identity_ =
        Identity{information.dwVolumeSerialNumber,
                 std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
    size_ = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
  }
}

File::~File() {
  if (descriptor_ >= 0) _close(descriptor_);
}

std::size_t InputFile::read(std::span<char> buffer) {
  const int n = _read(descriptor_, buffer.data(), static_cast<unsigned>(call_size(buffer)));
  if (n < 0) throw SystemError{name_, errno};
  return static_cast<std::size_t>(n);
}

std::size_t InputFile::read_at(std::uint64_t offset, std::span<char> buffer) {
  // ReadFile at an offset leaves the file's own position to _read, which is done by now.
  OVERLAPPED at{};
  // An offset of 5 GiB, 0x140000000, splits into a low half of 0x40000000 and a high half of 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (ReadFile(handle_of(descriptor_), buffer.data(), static_cast<DWORD>(call_size(buffer)), &got,
               &at) == 0) {
    const DWORD error = GetLastError();
    // Reading at or past the end is an error to ReadFile here; returning 0 matches what pread
    // gives.
    if (error == ERROR_HANDLE_EOF) return 0;
    throw SystemError{name_, errno_of(error)};
  }
  return got;
}

void OutputFile::truncate() {
  // Stored rather than thrown, since an exception leaving the emptying thread would end the
  // program.
  if (_chsize_s(descriptor_, 0) != 0) emptying_error_ = errno;
}

void OutputFile::write(std::span<const char> bytes) {
  // Without this wait, a late truncation could discard bytes just written.
  emptied();
  while (!bytes.empty()) {
    const int n = _write(descriptor_, bytes.data(), static_cast<unsigned>(call_size(bytes)));
    // errno is set only for a negative result; a zero result is made an error too, or the loop
    // would never end.
    if (n <= 0) throw SystemError{name_, n < 0 ? errno : ENOSPC};
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

void OutputFile::close() {
  wait_for_emptying();  // which a failed read may have left going
  const int status = _close(descriptor_);
  // Cleared before any throw, so that the destructor doesn't close the descriptor a second time.
  descriptor_ = -1;
  if (status != 0) throw SystemError{name_, errno};
}

#else

static_assert(sizeof(off_t) == 8, "offsets past 2 GiB need a 64-bit off_t");

File::File(const char* name, bool for_writing) : name_(name) {
  do {
    descriptor_ = for_writing ? open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666)
                              : open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);  // a FIFO's open waits for its other end
  if (descriptor_ < 0) throw SystemError{name, errno};
  struct stat status;
  if (fstat(descriptor_, &status) != 0) {
    // The destructor doesn't run when the constructor throws, so the descriptor is closed by hand,
    // and errno is saved first because close may change it.
    const int error = errno;
    ::close(descriptor_);
    throw SystemError{name, error};
  }
  regular_ = S_ISREG(status.st_mode);
  if (regular_)
    identity_ = Identity{static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino)};
  size_ = static_cast<std::uint64_t>(status.st_size);
}

File::~File() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::size_t InputFile::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(descriptor_, buffer.data(), call_size(buffer));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw SystemError{name_, errno};
  }
}

std::size_t InputFile::read_at(std::uint64_t offset, std::span<char> buffer) {
  for (;;) {
    const ssize_t n =
        pread(descriptor_, buffer.data(), call_size(buffer), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw SystemError{name_, errno};
  }
}

void OutputFile::truncate() {
  while (ftruncate(descriptor_, 0) != 0) {
    if (errno != EINTR) {
      emptying_error_ = errno;
      return;
    }
  }
}

void OutputFile::write(std::span<const char> bytes) {
  emptied();
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor_, bytes.data(), call_size(bytes));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw SystemError{name_, n < 0 ? errno : ENOSPC};
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

void OutputFile::close() {
  wait_for_emptying();  // which a failed read may have left going
  const int status = ::close(descriptor_);
  descriptor_ = -1;
  if (status != 0 && errno != EINTR) throw SystemError{name_, errno};
}

#endif

bool InputFile::can_read_at() const {
  return regular_ && size_ >= kParallelMinimum;
}

// Joins before the members go: destroying a joinable std::thread terminates the program, and the
// base class closes the descriptor only after this.
OutputFile::~OutputFile() {
  wait_for_emptying();
}

void OutputFile::empty() {
  if (!regular_) return;
  // A file of 1,048,576 bytes gets a thread; one byte fewer is emptied on the spot.
  if (size_ >= kEmptyingAside) {
    try {
      emptying_ = std::thread([this] { truncate(); });
      return;
    } catch (const std::bad_alloc&) {
      // No thread to be had: the file is emptied here.
    } catch (const std::system_error&) {
    }
  }
  truncate();
}

void OutputFile::emptied() {
  wait_for_emptying();
  // The join comes first, so the error is read only once the thread has finished with it. It is
  // never reset, so later calls throw again.
  if (emptying_error_ != 0) throw SystemError{name_, emptying_error_};
}

void OutputFile::wait_for_emptying() {
  // Not joinable if no thread was started or it was already joined, so repeated calls do nothing.
  if (emptying_.joinable()) emptying_.join();
}

}  // namespace vrel
