// Standard input, through the system's calls, and what the program asks of the system before
// it reads and writes. Each system has a file of its own that defines these, chosen by the
// build. Every failure throws std::system_error with an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace lexo::input {

// Has standard input give its bytes as they are (no line-end translation, no end at a
// Ctrl-Z), and a write to a reader that has gone away, or past a limit on the size of files,
// fail as any other does, to be reported, rather than stop the program with a signal.
void prepare_standard_streams();
// Where standard input is a regular file that can seek, its offset, from which it can be read
// by position; nothing where it is a pipe, a terminal or another stream, a file that can't
// seek, or not open.
std::optional<std::uint64_t> file_offset();
// Reads what standard input has ready, up to into.size() bytes, without waiting for more, so
// that the answer comes as soon as the second word ends, even at a terminal. Returns 0 at the
// end of the input.
std::size_t read(std::span<char> into);
// Reads the bytes of the regular file on standard input from `position` on into `into`, as
// many as there are up to its size: fewer only at the file's end. Its offset is left
// anywhere: seek() sets it.
std::size_t read_at(std::uint64_t position, std::span<char> into);
// Leaves the regular file on standard input at `position`, for the next reader.
void seek(std::uint64_t position);
// The size of the regular file on standard input, now.
std::uint64_t file_size();

// What the offsets of mappings are multiples of: the page size, or a larger granularity.
std::size_t map_granularity();
// Maps `size` bytes of the regular file on standard input from `position` on, a multiple of
// map_granularity(), to be read; nullptr where they can't be, as where the file system
// refuses, the address space is full, or the system gives no safe way to map. Bytes that the
// file no longer holds when they are read (it shrank) read as zero bytes instead of ending
// the program, and lost_bytes() then says so.
const char* map(std::uint64_t position, std::size_t size);
// Whether a mapping that map() returned was read where the file no longer held its bytes.
bool lost_bytes(const char* mapped);
// Gives back what map(position, size) returned.
void unmap(const char* mapped, std::size_t size);

}  // namespace lexo::input
