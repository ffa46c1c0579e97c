// lexo's byte scans of every instruction set that the processor runs, on any bytes from any
// offset, against a byte loop and the word-at-a-time scans. Each range lies at the end of an
// allocation of its own size, so that the sanitizer catches a read past its end.
#include <cstring>
#include <memory>
#include <vector>

#include "bytes.hpp"
#include "bytes_sets.hpp"
#include "harness.hpp"

namespace {

// The bytes in an allocation of exactly their size.
std::unique_ptr<char[]> exact_copy(const std::vector<char>& bytes) {
  auto copy = std::make_unique<char[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

const char* first_where(const char* p, const char* end, bool space) {
  while (p != end && lexo::is_space(static_cast<unsigned char>(*p)) != space)
    ++p;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Where the scans start, and the second range: the first with the byte at `differs` (if
  // within it) changed by `change`, and maybe every byte after it, which must not count.
  const auto from = input.ConsumeIntegralInRange<std::size_t>(0, 63);
  const auto differs = input.ConsumeIntegralInRange<std::size_t>(0, 4096);
  const auto change = static_cast<char>(input.ConsumeIntegralInRange(1, 255));
  const bool changed_after = input.ConsumeBool();
  const std::vector<char> bytes = input.ConsumeRemainingBytes<char>();
  std::vector<char> other = bytes;
  if (differs < other.size()) {
    other[differs] = static_cast<char>(other[differs] ^ change);
    if (changed_after)
      for (std::size_t i = differs + 1; i < other.size(); ++i)
        other[i] = static_cast<char>(other[i] ^ change);
  }
  const auto a = exact_copy(bytes), b = exact_copy(other);
  const std::size_t start = std::min(from, bytes.size());
  const char* const p = a.get() + start;
  const char* const end = a.get() + bytes.size();
  const std::size_t length = bytes.size() - start;
  std::size_t same = 0;
  while (same < length && p[same] == b[start + same])
    ++same;

  const lexo::ByteScans& by_word = *lexo::word_scans();
  const char* const space = by_word.find_space(p, end);
  const char* const word = by_word.find_word(p, end);
  require(space == first_where(p, end, true), "the first white space");
  require(word == first_where(p, end, false), "the first byte of a word");
  require(by_word.common_prefix(p, b.get() + start, length) == same, "the first difference");
  for (const lexo::ByteScans* scans : lexo::scans_here()) {
    require(scans->find_space(p, end) == space, "white space as the word-at-a-time scan finds it");
    require(scans->find_word(p, end) == word, "a word as the word-at-a-time scan finds it");
    require(scans->common_prefix(p, b.get() + start, length) == same,
            "the first difference as the word-at-a-time scan finds it");
  }
  return 0;
}
