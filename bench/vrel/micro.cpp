// Microbenchmarks of vrel's hot pieces, each on the benchmark's own mix of values, so that a
// change to one piece can be judged alone.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "base/group.hpp"
#include "base/lines.hpp"
#include "fast/kernels/swar.hpp"
#include "stream/arrange.hpp"
#include "workload.hpp"

namespace {

constexpr std::uint64_t kGroups = 100'000;  // about 6 MB of input in the plain layout

// The same groups in a layout of the workload's, made on first use.
const std::string& input(std::size_t layout = 0) {
  static std::array<std::string, vrel::bench::kLayouts.size()> texts;
  if (texts[layout].empty())
    texts[layout] = vrel::bench::make_input(kGroups, vrel::bench::kLayouts[layout]);
  return texts[layout];
}

class NullSink final : public vrel::Sink {
 public:
  void write(std::span<const char> bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

// The whole pass in memory: scanning, arranging and formatting, without the system calls; with
// the fast path on each kernel, on two threads and on one, and with the reference scanner.
void BM_ArrangeAll(benchmark::State& state, vrel::Scanner scanner, bool one_thread,
                   vrel::Kernel kernel, std::size_t layout) {
  if (!vrel::runs_here(kernel)) {
    state.SkipWithError("this processor lacks the kernel's instructions");
    return;
  }
  const std::string& text = input(layout);
  for ([[maybe_unused]] auto _ : state) {
    // An input that can only be read in order is read by one thread.
    vrel::MemorySource source(
        text, SIZE_MAX,
        one_thread ? vrel::MemorySource::Access::in_order : vrel::MemorySource::Access::anywhere);
    NullSink sink;
    if (!vrel::arrange_all(source, sink, {.scanner = scanner, .kernel = kernel}).ok()) {
      state.SkipWithError("the input has a fault");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_ArrangeAll, two_threads_portable, vrel::Scanner::fast, false,
                  vrel::Kernel::portable, 0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ArrangeAll, two_threads_avx2, vrel::Scanner::fast, false, vrel::Kernel::avx2,
                  0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ArrangeAll, two_threads_avx512, vrel::Scanner::fast, false,
                  vrel::Kernel::avx512, 0)
    ->UseRealTime();
// One thread on each kernel and each layout, the same groups in every one, named
// one_thread_KERNEL/LAYOUT; registered as the program starts, as BENCHMARK() registers.
[[maybe_unused]] const bool kLayoutsRegistered = [] {
  for (const vrel::Kernel kernel : vrel::kKernels)
    for (std::size_t layout = 0; layout < vrel::bench::kLayouts.size(); ++layout) {
      const std::string name = "BM_ArrangeAll/one_thread_" +
                               std::string(vrel::kernel_name(kernel)) + "/" +
                               std::string(vrel::bench::kLayouts[layout].name);
      benchmark::RegisterBenchmark(name.c_str(), BM_ArrangeAll, vrel::Scanner::fast, true, kernel,
                                   layout);
    }
  return true;
}();
BENCHMARK_CAPTURE(BM_ArrangeAll, reference, vrel::Scanner::reference, true, vrel::Kernel::portable,
                  0);

// Finding white space, 64 bytes at a time.
void BM_SpaceBits(benchmark::State& state) {
  const std::string padded = input() + std::string(64, '\0');
  for ([[maybe_unused]] auto _ : state) {
    std::uint64_t any = 0;
    for (std::size_t at = 0; at < input().size(); at += 64)
      any ^= vrel::swar::space_bits(padded.data() + at);
    benchmark::DoNotOptimize(any);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input().size()));
}
BENCHMARK(BM_SpaceBits);

// Parsing tokens whose bounds are known.
void BM_ReadToken(benchmark::State& state) {
  const std::string& text = input();
  std::vector<std::pair<std::size_t, std::size_t>> tokens;  // start and length
  for (std::size_t at = text.find('\n') + 1; at < text.size();) {
    const std::size_t end = text.find_first_of(" \n", at);
    tokens.emplace_back(at, end - at);
    at = end + 1;
  }
  const std::string padding(16, '\0');
  const std::string padded = padding + text + padding;
  for ([[maybe_unused]] auto _ : state) {
    std::int32_t sum = 0;
    for (const auto& [start, length] : tokens) {
      std::int32_t value;
      if (vrel::swar::read_token(padded.data() + padding.size() + start, length, value) ==
          vrel::swar::kCanonical)
        sum ^= value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens.size()));
}
BENCHMARK(BM_ReadToken);

// Writing lines of groups already read, each value copied from its text.
void BM_WriteLine(benchmark::State& state) {
  const std::string& text = input();
  const std::string padded = text + std::string(16, '\0');
  std::vector<vrel::ReadGroup> groups(4096);
  std::size_t at = text.find('\n') + 1;
  for (auto& group : groups) {
    for (std::size_t i = 0; i < vrel::kGroupSize; ++i) {
      const std::size_t end = text.find_first_of(" \n", at);
      group.text[i] = padded.data() + at;
      group.length[i] = static_cast<std::uint8_t>(end - at);
      std::from_chars(text.data() + at, text.data() + end, group.values[i]);
      at = end + 1;
    }
  }
  NullSink sink;
  vrel::LineWriter out(sink);
  for ([[maybe_unused]] auto _ : state)
    for (const auto& group : groups)
      out.write(group);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * groups.size()));
}
BENCHMARK(BM_WriteLine);

// The order of a group's values.
void BM_Arrange(benchmark::State& state) {
  std::vector<vrel::Group> groups(4096);
  std::uint32_t r = 1;
  for (auto& group : groups)
    for (auto& value : group)
      value = static_cast<std::int32_t>(r = r * 1664525 + 1013904223);
  for ([[maybe_unused]] auto _ : state)
    for (const auto& group : groups)
      benchmark::DoNotOptimize(vrel::arrange(group));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * groups.size()));
}
BENCHMARK(BM_Arrange);

}  // namespace

BENCHMARK_MAIN();
