// All of vrel's input handling over an in-memory input: with the fast path on any kernel that
// the processor has, on one thread or two, and blocks, reads and the threads' chunks of any size,
// the output and the fault, its place and its message, are what the reference scanner alone gives
// with blocks and reads of other sizes.
#include <optional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "stream/arrange.hpp"

namespace {

struct Outcome {
  std::string output;
  std::optional<vrel::InputError> fault;
};

Outcome run(const std::string& text, Split split, vrel::Scanner scanner,
            std::size_t chunk_size = vrel::kDefaultChunk,
            vrel::MemorySource::Access access = vrel::MemorySource::Access::anywhere,
            vrel::Kernel kernel = vrel::Kernel::portable) {
  vrel::MemorySource source(text, split.chunk, access);
  vrel::StringSink sink;
  auto fault = vrel::arrange_all(source, sink,
                                 {.block_size = split.block,
                                  .scanner = scanner,
                                  .chunk_size = chunk_size,
                                  .kernel = kernel})
                   .fault;
  return {std::move(sink.text), std::move(fault)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<vrel::Kernel> kernels = vrel::kernels_here();
  FuzzedDataProvider input(data, size);
  const vrel::Kernel kernel =
      kernels[input.ConsumeIntegralInRange<std::size_t>(0, kernels.size() - 1)];
  const Split fast_split = take_split(input);
  const std::size_t chunk_size = take_size(input);
  // Read anywhere, by two threads, or in order, by one.
  const auto access = input.ConsumeBool() ? vrel::MemorySource::Access::in_order
                                          : vrel::MemorySource::Access::anywhere;
  const Split reference_split = take_split(input);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const Outcome fast = run(text, fast_split, vrel::Scanner::fast, chunk_size, access, kernel);
  const Outcome reference = run(text, reference_split, vrel::Scanner::reference);
  require(fast.output == reference.output, "the same output");
  require(fast.fault.has_value() == reference.fault.has_value(), "a fault in both or neither");
  if (fast.fault) {
    require(fast.fault->where == reference.fault->where, "the fault at the same place");
    require(fast.fault->message == reference.fault->message, "the same message");
  }
  return 0;
}
