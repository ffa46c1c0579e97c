// Blocks from the heap, for systems without a file of their own.
#include "blocks.hpp"

namespace lexo {

char* allocate_block(std::size_t size) {
  return new char[size];
}

// NOLINTNEXTLINE(readability-non-const-parameter): every system's file has this signature
void release_block(char* block, std::size_t) noexcept {
  delete[] block;
}

}  // namespace lexo
