// Arranging groups of nine integers around their first value, from an input stream to an
// output stream.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/io.hpp"
#include "fast/kernel.hpp"
#include "stream/parallel.hpp"
#include "stream/reader.hpp"

namespace vrel {

// A fault in the input: where it is, and what was expected and found there; or, with no
// place, what makes the input unreadable: a UTF-16 text as a whole, or a read that failed
// (the system's reason) from where it failed.
struct InputError {
  std::optional<Position> where;
  std::string message;
};

// What a run met, told in this order: the input's first fault, and a write that failed, which
// wrote lines that came before it.
struct Outcome {
  std::optional<InputError> fault;
  std::optional<SystemError> write_failure;
  bool ok() const { return !fault && !write_failure; }
};

// How groups are read. The fast path takes groups straight from the buffer and leaves
// the rest to the reference scanner; tests and fuzzers read with the reference scanner alone
// to check that both give the same output and the same faults.
enum class Scanner { fast, reference };

// How a run reads: the size of its blocks, its scanner, the size of the threads' chunks and
// the kernel of the fast path, which must run here. Tests and fuzzers set each to reach every
// edge; vrel takes the defaults.
struct ArrangeOptions {
  std::size_t block_size = Reader::kDefaultBlock;
  Scanner scanner = Scanner::fast;
  std::size_t chunk_size = kDefaultChunk;
  Kernel kernel = best_kernel();
};

// Reads a group count and that many groups, and writes one line per group: its values in
// arranged order, each followed by a space. Stops at the first fault in the input, a read
// that fails among them, after writing the lines of all complete groups before it; what
// follows the last group is never judged, nor read where it need not be. Once a write fails,
// nothing more is written, but the input is read on to its first fault. Returns both. The
// outcome is the same with one thread or two, whatever the block and chunk sizes, where reads
// fail from a place in the input on, as at a bad block of a disk. With the fast scanner and an
// input that can be read anywhere, two threads arrange the groups in chunks.
// A UTF-8 byte order mark at the start of the input is skipped; a UTF-16 text is refused
// before it is read, as a fault with no place. Throws only std::bad_alloc.
Outcome arrange_all(Source& input, Sink& output, const ArrangeOptions& options = {});

}  // namespace vrel
