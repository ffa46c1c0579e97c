// Writes a valid vrel input to standard output (see workload.hpp): as many groups as the plain
// layout puts in about the given size, laid out in the layout named, plain by default.
// Usage: vrel_generate MEGABYTES [LAYOUT], or vrel_generate --layouts to list the layouts, a
// name and a description a line.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "workload.hpp"

namespace {

void print_layouts(std::FILE* to) {
  for (const auto& layout : vrel::bench::kLayouts)
    std::fprintf(to, "%-12.*s %.*s\n", static_cast<int>(layout.name.size()), layout.name.data(),
                 static_cast<int>(layout.description.size()), layout.description.data());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--layouts") {
    print_layouts(stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::uint64_t megabytes = 0;
  const char* arg = argc == 2 || argc == 3 ? argv[1] : "";
  const auto* layout = vrel::bench::layout_named(argc == 3 ? argv[2] : "plain");
  if (std::from_chars(arg, arg + std::strlen(arg), megabytes).ec != std::errc{} || megabytes == 0 ||
      layout == nullptr) {
    std::fputs("usage: vrel_generate MEGABYTES [LAYOUT], where LAYOUT is one of\n", stderr);
    print_layouts(stderr);
    return 2;
  }
  const std::uint64_t groups = megabytes * 1'000'000 / vrel::bench::kAverageGroupBytes;
  vrel::bench::Workload workload(*layout);
  std::string text;
  workload.append_count(text, groups);
  const auto flush = [&text] {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    text.clear();
    return written;
  };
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
