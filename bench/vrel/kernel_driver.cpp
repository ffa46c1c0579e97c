// vrel's whole pass with its fast path on a kernel named on the command line, over vrel.in and
// vrel.out, so that the benchmark can time each kernel that the processor has as a program,
// or count its instructions.
// Usage: vrel_kernel KERNEL [--one-thread], or vrel_kernel --list to print the kernels that run
// here. --one-thread reads vrel.in in order on one thread, as a pipe is read, so that the count
// of instructions is the same on every run.
#include <cstdio>
#include <span>
#include <string_view>

#include "files/files.hpp"
#include "stream/arrange.hpp"

namespace {

// A source read only in order.
class InOrder final : public vrel::Source {
 public:
  explicit InOrder(vrel::Source& source) : source_(source) {}
  std::size_t read(std::span<char> buffer) override { return source_.read(buffer); }

 private:
  vrel::Source& source_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool one_thread = argc == 3 && std::string_view(argv[2]) == "--one-thread";
  const std::string_view wanted = argc == 2 || one_thread ? argv[1] : "";
  for (const vrel::Kernel kernel : vrel::kernels_here()) {
    if (wanted == "--list") {
      std::printf("%.*s\n", static_cast<int>(vrel::kernel_name(kernel).size()),
                  vrel::kernel_name(kernel).data());
    } else if (wanted == vrel::kernel_name(kernel)) {
      // The files as vrel itself opens, empties and closes them.
      try {
        vrel::InputFile file("vrel.in");
        InOrder in_order(file);
        vrel::Source& input = one_thread ? static_cast<vrel::Source&>(in_order) : file;
        vrel::OutputFile output("vrel.out");
        output.empty();
        const bool ok = vrel::arrange_all(input, output, {.kernel = kernel}).ok();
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
