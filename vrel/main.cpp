// vrel: reads a count and groups of nine integers from "vrel.in" and writes each group,
// arranged around its first value, as one line of "vrel.out".
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "arrange.hpp"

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

class FileSource final : public vrel::Source {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {
#ifdef _WIN32
    handle_ = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    regular_ = GetFileType(handle_) == FILE_TYPE_DISK;
#else
    struct stat status;
    regular_ = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
#endif
  }
  std::size_t read(std::span<char> buffer) override {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file_);
    if (n == 0 && std::ferror(file_)) throw vrel::SystemError{kInputName, errno};
    return n;
  }

  // A regular file can be read anywhere, by several threads at once.
  bool can_read_at() const override {
    return regular_;
  }
  std::size_t read_at(std::uint64_t offset, std::span<char> buffer) override {
#ifdef _WIN32
    // ReadFile at an offset; the file's own position, which only fread uses, does not matter.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), DWORD{1} << 30));
    if (ReadFile(handle_, buffer.data(), size, &got, &at) == 0) {
      if (GetLastError() == ERROR_HANDLE_EOF) return 0;
      throw vrel::SystemError{kInputName, EIO};
    }
    return got;
#else
    for (;;) {
      const ssize_t n =
          pread(fileno(file_), buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw vrel::SystemError{kInputName, errno};
    }
#endif
  }

 private:
  std::FILE* file_;
#ifdef _WIN32
  HANDLE handle_;
#endif
  bool regular_;
};

class FileSink final : public vrel::Sink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  void write(std::span<const char> bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
      throw vrel::SystemError{kOutputName, errno};
  }

 private:
  std::FILE* file_;
};

// Prints the answer to --help or --version; returns the exit status.
int answer(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
    complain("standard output", errno);
    return 1;
  }
  return 0;
}

// Both streams carry our own large blocks, so the C library's buffers would only add a copy.
std::FILE* open_unbuffered(const char* name, const char* mode) {
  std::FILE* file = std::fopen(name, mode);
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return answer(kUsage);
    if (argument == "--version") return answer(kVersion);
  }

  // The output file is created, or emptied, even when the input can't be read.
  std::FILE* input = open_unbuffered(kInputName, "rb");
  const int input_error = errno;
  std::FILE* output = open_unbuffered(kOutputName, "wb");
  const int output_error = errno;

  bool ok = true;
  if (input == nullptr) {
    complain(kInputName, input_error);
    ok = false;
  }
  if (output == nullptr) {
    complain(kOutputName, output_error);
    ok = false;
  }
  if (ok) {
    try {
      FileSource source(input);
      FileSink sink(output);
      if (const auto fault = vrel::arrange_all(source, sink)) {
        std::fprintf(stderr, "vrel: %s:%llu:%llu: %s\n", kInputName,
                     static_cast<unsigned long long>(fault->where.line),
                     static_cast<unsigned long long>(fault->where.column), fault->message.c_str());
        ok = false;
      }
    } catch (const vrel::SystemError& error) {
      complain(error.file.c_str(), error.code);
      ok = false;
    }
  }
  if (output != nullptr && std::fclose(output) != 0) {
    complain(kOutputName, errno);
    ok = false;
  }
  if (input != nullptr) std::fclose(input);
  return ok ? 0 : 1;
}
