// Arranging groups of nine integers around their first value, from an input stream to an
// output stream.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "io.hpp"
#include "kernel.hpp"
#include "parallel.hpp"
#include "reader.hpp"

namespace vrel {

// A fault in the input: where it is, and what was expected and found there; or, with no
// place, what makes the input unreadable: a UTF-16 text as a whole, or a read that failed
// (the system's reason) from where it failed.
struct InputError {
  std::optional<Position> where;
  std::string message;
};

// A write that failed, and a fault in the input after the lines it wrote: the lines before the
// fault were not all written. Both are told, the fault first, as the lines that failed came
// before it.
struct FaultThenWriteError {
  InputError fault;
  SystemError error;
};

// How groups are read. The fast path takes groups straight from the buffer and leaves
// the rest to the reference scanner; tests and fuzzers read with the reference scanner alone
// to check that both give the same output and the same faults.
enum class Scanner { fast, reference };

// Reads a group count and that many groups, and writes one line per group: its values in
// arranged order, each followed by a space. Stops at the first fault in the input, a read
// that fails among them, and returns it, after writing the lines of all complete groups
// before it; what follows the last group is never judged, nor read where it need not be.
// Once a write fails, nothing more is written, but the input is read on to its first fault:
// then throws FaultThenWriteError where there is one, SystemError where there is none. The
// outcome is the same with one thread or two, whatever the block and chunk sizes, where reads
// fail from a place in the input on, as at a bad block of a disk. With the fast
// scanner and an input that can be read anywhere, two threads arrange the groups in chunks of
// `chunk_size` bytes. The fast path runs on `kernel`, which must run here.
// A UTF-8 byte order mark at the start of the input is skipped; a UTF-16 text is refused
// before it is read, as a fault with no place.
std::optional<InputError> arrange_all(Source& input, Sink& output,
                                      std::size_t block_size = Reader::kDefaultBlock,
                                      Scanner scanner = Scanner::fast,
                                      std::size_t chunk_size = kDefaultChunk,
                                      Kernel kernel = best_kernel());

}  // namespace vrel
