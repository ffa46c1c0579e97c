// Arranging groups with two threads. The input is cut into chunks that the threads take in
// turn, each reading its own chunk so that its bytes land in its own core's cache, and each
// writing its lines when the chunk before has written its own.
//
// A thread learns where the groups of its chunk start by counting the values before it, which
// is cheap, while the other thread arranges the chunk before. A value starts where a run of
// bytes between white space does, or at a sign within one ("5-3" is 5 and -3); that count
// agrees with reading the values as integers up to the first fault. A group that runs on past
// what its chunk read is read from the input by the reference scanner, on the chunk's thread.
//
// Every fault ends the run the same way: the threads share only where it ends, the first
// chunk not used, which is the earliest of the chunks that met the end of the input, the last
// group the count asks for, a fault in the text (after the groups before it) or a read that
// failed (before the chunk). The chunks before it write their lines; the caller goes on from
// the last of them with one thread, which meets whatever fault lies there as it would have
// alone: its diagnostic, or a read that fails again. So a read of a chunk past the last group,
// which one thread never makes, fails nothing. A failed write is kept by the sink, not thrown,
// and changes nothing here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/io.hpp"
#include "fast/kernel.hpp"
#include "stream/reader.hpp"

namespace vrel {

struct ParallelRun {
  std::int64_t groups = 0;  // written
  // Once a group is written: a place before the end of the last one that a reader can start
  // from, and the offset just past that group's last value.
  Checkpoint checkpoint;
  std::uint64_t end = 0;
};

// Writes up to `count` groups from `input`, which must be able to read anywhere, from `from`
// on, where a value starts. Stops at the first group with a fault or in a chunk whose read
// failed, after `count` groups or at the end of the input, having written the lines of all
// groups before, with the fast path on `kernel`. Throws nothing for a failed read or write.
ParallelRun arrange_in_parallel(Source& input, KeptFailureSink& output, Checkpoint from,
                                std::int64_t count, std::size_t chunk_size, Kernel kernel);

}  // namespace vrel
