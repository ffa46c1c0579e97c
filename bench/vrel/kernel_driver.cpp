// vrel's whole pass with its fast path on a kernel named on the command line, over vrel.in and
// vrel.out, so that the benchmark can time each kernel that the processor has as a program.
// Usage: vrel_kernel KERNEL, or vrel_kernel --list to print the kernels that run here.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "arrange.hpp"

namespace {

class FileSource final : public vrel::Source {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  std::size_t read(std::span<char> buffer) override {
    const std::size_t n = read_at(offset_, buffer);
    offset_ += n;
    return n;
  }
  bool can_read_at() const override { return true; }
  std::size_t read_at(std::uint64_t offset, std::span<char> buffer) override {
    const ssize_t n = pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0) throw vrel::SystemError{"vrel.in", errno};
    return static_cast<std::size_t>(n);
  }

 private:
  int fd_;
  std::uint64_t offset_ = 0;
};

class FileSink final : public vrel::Sink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  void write(std::span<const char> bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) throw vrel::SystemError{"vrel.out", errno};
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string_view wanted = argc == 2 ? argv[1] : "";
  for (const vrel::Kernel kernel : vrel::kernels_here()) {
    if (wanted == "--list") {
      std::printf("%.*s\n", static_cast<int>(vrel::kernel_name(kernel).size()),
                  vrel::kernel_name(kernel).data());
    } else if (wanted == vrel::kernel_name(kernel)) {
      const int in = open("vrel.in", O_RDONLY);
      const int out = open("vrel.out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (in < 0 || out < 0) return 1;
      try {
        FileSource source(in);
        FileSink sink(out);
        const bool ok = !vrel::arrange_all(source, sink, vrel::Reader::kDefaultBlock,
                                           vrel::Scanner::fast, vrel::kDefaultChunk, kernel);
        return ok && close(out) == 0 ? 0 : 1;
      } catch (const vrel::SystemError&) {
        return 1;
      }
    }
  }
  return wanted == "--list" ? 0 : 2;
}
