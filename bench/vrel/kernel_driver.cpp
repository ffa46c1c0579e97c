// vrel's whole pass with its fast path on a kernel named on the command line, over vrel.in and
// vrel.out, so that the benchmark can time each kernel that the processor has as a program.
// Usage: vrel_kernel KERNEL, or vrel_kernel --list to print the kernels that run here.
#include <cstdio>
#include <string_view>

#include "arrange.hpp"
#include "files.hpp"

int main(int argc, char** argv) {
  const std::string_view wanted = argc == 2 ? argv[1] : "";
  for (const vrel::Kernel kernel : vrel::kernels_here()) {
    if (wanted == "--list") {
      std::printf("%.*s\n", static_cast<int>(vrel::kernel_name(kernel).size()),
                  vrel::kernel_name(kernel).data());
    } else if (wanted == vrel::kernel_name(kernel)) {
      // The files as vrel itself opens, empties and closes them.
      try {
        vrel::InputFile input("vrel.in");
        vrel::OutputFile output("vrel.out");
        output.empty();
        const bool ok = !vrel::arrange_all(input, output, vrel::Reader::kDefaultBlock,
                                           vrel::Scanner::fast, vrel::kDefaultChunk, kernel);
        output.emptied();
        output.close();
        return ok ? 0 : 1;
      } catch (const vrel::SystemError&) {
        return 1;
      }
    }
  }
  return wanted == "--list" ? 0 : 2;
}
