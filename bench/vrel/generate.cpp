// Writes a valid vrel input of about the given size to standard output (see workload.hpp).
// Usage: vrel_generate MEGABYTES
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "workload.hpp"

int main(int argc, char** argv) {
  std::uint64_t megabytes = 0;
  const char* arg = argc == 2 ? argv[1] : "";
  if (std::from_chars(arg, arg + std::strlen(arg), megabytes).ec != std::errc{} || megabytes == 0) {
    std::fputs("usage: vrel_generate MEGABYTES\n", stderr);
    return 2;
  }
  const std::uint64_t groups = megabytes * 1'000'000 / vrel::bench::kAverageGroupBytes;
  std::string text = std::to_string(groups) + '\n';
  const auto flush = [&text] {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    text.clear();
    return written;
  };
  vrel::bench::Workload workload;
  for (std::uint64_t g = 0; g < groups; ++g) {
    workload.append_group(text);
    if (text.size() >= (1 << 20) && !flush()) break;
  }
  if (!flush() || std::fflush(stdout) != 0) {
    std::perror("vrel_generate: standard output");
    return 1;
  }
  return 0;
}
