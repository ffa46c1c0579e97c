// The file layer on Windows.
#include "files/files.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vrel {

namespace {

HANDLE handle_of(int descriptor) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// Windows' own error codes, as the errno values that strerror can name: the standard library's
// table (a full disk is ENOSPC, a pipe whose reader has gone EPIPE), and EIO for a code that it
// can't name.
int errno_of(DWORD error) {
  const std::error_condition condition =
      std::system_category().default_error_condition(static_cast<int>(error));
  return condition.category() == std::generic_category() ? condition.value() : EIO;
}

// A file on a disk is told by volume and file index; a character device (the console, NUL)
// may be both files, and a name in the current directory leads to nothing else.
std::optional<File::Identity> identity_by(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &information) == 0)
    return std::nullopt;
  return File::Identity{
      information.dwVolumeSerialNumber,
      std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

// The emptying thread needs little stack: it reserves no more.
constexpr SIZE_T kEmptyingStack = SIZE_T{64} << 10;

}  // namespace

struct EmptyingThread {
  static DWORD WINAPI run(void* file) {
    static_cast<OutputFile*>(file)->empty_here();
    return 0;
  }
};

// Windows stops no program for a failed write.
void fail_writes_rather_than_stop() {}

File::File(const char* name, bool for_writing) : name_(name) {
  descriptor_ = for_writing ? _open(name, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                                    _S_IREAD | _S_IWRITE)
                            : _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor_ < 0) throw SystemError{name, errno};
  const HANDLE handle = handle_of(descriptor_);
  regular_ = GetFileType(handle) == FILE_TYPE_DISK;
  identity_ = identity_by(handle);
  LARGE_INTEGER size;
  if (regular_ && GetFileSizeEx(handle, &size) != 0)
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

File::Found File::look_up(const char* name) {
  // Asking for no access at all opens a file that can't be read.
  const HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {errno_of(GetLastError()), std::nullopt, false};
  // Named pipes live apart from the file system's directories: no name here leads to one.
  Found found{0, identity_by(handle), false};
  CloseHandle(handle);
  return found;
}

// A symbolic link that leads to nothing is not followed here: where it would lead is known only
// from its reparse data, which is not read. vrel.out is made through one as it always was.
bool File::lead_to_one_place(const char* /*name*/, const char* /*other*/) {
  return false;
}

int File::close_descriptor() {
  const int status = _close(descriptor_);
  descriptor_ = -1;
  return status != 0 ? errno : 0;
}

namespace {

// One ReadFile of `descriptor`, at `at` or, without it, from the file's own position; both
// reads of a file go through it, so that a read that fails reports the same error number
// whichever read met it. The end of a file read at an offset, and a pipe whose writer has
// gone, are the end of the input, as _read takes them.
std::size_t read_file(int descriptor, const char* name, std::span<char> buffer, OVERLAPPED* at) {
  DWORD got = 0;
  if (ReadFile(handle_of(descriptor), buffer.data(), static_cast<DWORD>(File::call_size(buffer)),
               &got, at) == 0) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    throw SystemError{name, errno_of(error)};
  }
  return got;
}

}  // namespace

std::size_t InputFile::read(std::span<char> buffer) {
  return read_file(descriptor_, name_, buffer, nullptr);
}

std::size_t InputFile::read_at(std::uint64_t offset, std::span<char> buffer) {
  // ReadFile at an offset leaves the file's own position to read(), which is done by now.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return read_file(descriptor_, name_, buffer, &at);
}

int OutputFile::write_some(std::span<const char> bytes, std::size_t& written) {
  // As _write does in binary mode, but with Windows' own error, which names a full disk.
  DWORD put = 0;
  if (WriteFile(handle_of(descriptor_), bytes.data(), static_cast<DWORD>(call_size(bytes)), &put,
                nullptr) == 0)
    return errno_of(GetLastError());
  if (put == 0) return ENOSPC;
  written = put;
  return 0;
}

int OutputFile::resize(std::uint64_t size) {
  return _chsize_s(descriptor_, static_cast<__int64>(size)) == 0 ? 0 : errno;
}

bool OutputFile::start_emptying() {
  const HANDLE thread = CreateThread(nullptr, kEmptyingStack, EmptyingThread::run, this,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  emptying_ = true;
  emptying_thread_ = reinterpret_cast<std::uintptr_t>(thread);
  return true;
}

void OutputFile::wait_for_emptying() {
  if (!emptying_) return;
  const HANDLE thread = reinterpret_cast<HANDLE>(emptying_thread_);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  emptying_ = false;
}

}  // namespace vrel
