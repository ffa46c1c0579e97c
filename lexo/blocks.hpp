// Memory for the blocks that hold lexo's first word, from the system. Each system has a file
// of its own that defines these, chosen by the build.
#pragma once

#include <cstddef>

namespace lexo {

// Fresh memory of `size` bytes, size > 0. Throws std::bad_alloc when there is none.
char* allocate_block(std::size_t size);
// Gives back a block that allocate_block(size) returned.
void release_block(char* block, std::size_t size) noexcept;

}  // namespace lexo
