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
// place, what makes the whole input unreadable.
struct InputError {
  std::optional<Position> where;
  std::string message;
};

// A write that failed once a fault in the input had been found: the lines before the fault
// were not all written. Both are told, the fault first, as it was found first.
struct FaultThenWriteError {
  InputError fault;
  SystemError error;
};

// How groups are read. The fast path takes groups straight from the buffer and leaves
// the rest to the reference scanner; tests and fuzzers read with the reference scanner alone
// to check that both give the same output and the same faults.
enum class Scanner { fast, reference };

// Reads a group count and that many groups, and writes one line per group: its values in
// arranged order, each followed by a space. Stops at the first fault in the input and
// returns it, after writing the lines of all complete groups before it; what follows the
// last group is never judged. Throws SystemError when a read or a write fails, and
// FaultThenWriteError when writing the lines before a fault fails. With the fast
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
