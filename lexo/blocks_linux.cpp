// Blocks on Linux. Those made of whole large pages are mapped on a large-page boundary and
// marked for large pages: filling one then takes one fault a large page instead of one for
// every small page, which on a virtual machine makes reading a huge word several times as
// fast. Where the kernel has no large pages for it, the mark fails and small pages serve.
// Smaller blocks come from the heap, which a short word costs nothing more than it has.
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "blocks.hpp"

namespace lexo {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

bool in_large_pages(std::size_t size) {
  return size % kLargePage == 0;
}

}  // namespace

char* allocate_block(std::size_t size) {
  if (!in_large_pages(size)) return new char[size];
  // Mapped a large page longer than asked, so that a large-page boundary falls in it, and
  // then cut to that boundary: the kernel maps only at small-page boundaries.
  void* const mapped =
      mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~std::uintptr_t{kLargePage - 1};
  char* const block = static_cast<char*>(mapped) + (aligned - start);
  // The ends only cost address space if they stay, so a failure to give them back is no fault.
  if (aligned != start) munmap(mapped, aligned - start);
  munmap(block + size, kLargePage - (aligned - start));
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void release_block(char* block, std::size_t size) noexcept {
  if (in_large_pages(size))
    munmap(block, size);
  else
    delete[] block;
}

}  // namespace lexo
