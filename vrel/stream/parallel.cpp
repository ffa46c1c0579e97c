// Two threads arranging chunks: their turns, which are all they share (Turns), apart from the
// work on a chunk (ParallelArranger).
#include "stream/parallel.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "base/group.hpp"
#include "base/lines.hpp"
#include "base/padded.hpp"
#include "fast/fast_path.hpp"
#include "stream/scan.hpp"

namespace vrel {

namespace {

// What lies before a chunk: the values that start there, from where the run began, and the
// lines from the start of the input.
struct Prefix {
  std::uint64_t values = 0;
  LineCount lines;
};

// A group that runs on past a chunk's margin is read in blocks of this size: white space of
// kilobytes is rare, and one such group at most ends a chunk.
constexpr std::size_t kStrayGroupBlock = 4096;

// The groups whose first value starts among the first `values` values: group g (from 0) starts
// at value 9g.
std::int64_t groups_started(std::uint64_t values) {
  return static_cast<std::int64_t>((values + kGroupSize - 1) / kGroupSize);
}

// The threads' turns, and all that they share. Chunk n takes what lies before it once chunk
// n - 1 has handed it on, and writes its lines once chunk n - 1 has written its own; the run
// stops before the first chunk not used, and every wait ends there.
class Turns {
 public:
  // The run starts where `lines` lines have ended.
  explicit Turns(LineCount lines) : prefix_{0, lines} {}

  // Waits for the prefix of `chunk` and hands on the next chunk's, `after` of it; returns the
  // prefix, or nothing where the run stops at `chunk` or before.
  template <class After>
  std::optional<Prefix> take_prefix(std::uint64_t chunk, After after) {
    Prefix prefix;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return prefix_for_ == chunk || stop_ <= chunk; });
      if (stop_ <= chunk) return std::nullopt;
      prefix = prefix_;
      prefix_ = after(prefix);
      prefix_for_ = chunk + 1;
    }
    changed_.notify_all();
    return prefix;
  }

  // Waits until `chunk` may write its lines; returns false where the run stops before.
  bool wait_to_write(std::uint64_t chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return turn_ == chunk || stop_ <= chunk; });
    return stop_ > chunk;
  }

  // Ends the turn of `chunk`, which has written its lines: where it wrote a group, the run
  // has come to `result`; where `last`, the run stops after it.
  void end_turn(std::uint64_t chunk, const std::optional<ParallelRun>& result, bool last) {
    {
      const std::lock_guard lock(mutex_);
      if (result) result_ = *result;
      if (last) stop_ = std::min(stop_, chunk + 1);
      turn_ = chunk + 1;
    }
    changed_.notify_all();
  }

  // Stops the run before `chunk`; returns false.
  bool stop(std::uint64_t chunk) {
    {
      const std::lock_guard lock(mutex_);
      stop_ = std::min(stop_, chunk);
    }
    changed_.notify_all();
    return false;
  }

  // Where the run came to, once both threads are done.
  ParallelRun result() {
    const std::lock_guard lock(mutex_);
    return result_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_:
  std::uint64_t prefix_for_ = 0;  // the chunk that prefix_ lies before
  Prefix prefix_;
  std::uint64_t turn_ = 0;           // the chunk whose lines are written next
  std::uint64_t stop_ = UINT64_MAX;  // the first chunk that is not used
  ParallelRun result_;
};

// The work: each thread reads its chunks, counts what they hold, arranges their groups and
// writes their lines, taking its turns.
class ParallelArranger {
 public:
  ParallelArranger(Source& input, KeptFailureSink& output, Checkpoint from, std::int64_t count,
                   std::size_t chunk_size, Kernel kernel)
      : input_(input),
        output_(output),
        from_(from.offset),
        count_(count),
        chunk_size_(chunk_size),
        kernel_(kernel),
        // Room for the groups that start near a chunk's end.
        margin_(chunk_size / 128 + 64),
        turns_(from.lines) {}

  ParallelRun run() {
    // Both threads' buffers are taken before the helper starts, so that where memory or a
    // thread is lacking, the caller does it all with one thread rather than fail halfway.
    std::optional<Workspace> mine, theirs;
    std::thread helper;
    try {
      mine.emplace(output_, chunk_size_, margin_);
      theirs.emplace(output_, chunk_size_, margin_);
      helper = std::thread([this, &theirs] { work(1, *theirs); });
    } catch (const std::bad_alloc&) {
      return {};
    } catch (const std::system_error&) {
      return {};
    }
    work(0, *mine);
    helper.join();
    return turns_.result();
  }

 private:
  // What a thread works in: the byte before a chunk, the chunk, and the margin, with the
  // padding that the fast path reads around them; and the lines of the chunk.
  struct Workspace {
    Workspace(Sink& output, std::size_t chunk_size, std::size_t margin)
        : buffer(1 + chunk_size + margin),
          // A group's line is never longer than the text it was read from, white space
          // included, by more than the line end, so this never fills before the chunk is
          // done: the lines are written only when it is this chunk's turn.
          out(output, 2 * buffer.capacity()) {}
    PaddedBuffer buffer;
    LineWriter out;
  };

  // Takes the chunks first, first + 2, ... until the run stops.
  void work(std::uint64_t first, Workspace& space) {
    std::uint64_t chunk = first;
    while (arrange_chunk(chunk, space))
      chunk += 2;
  }

  // Arranges one chunk; returns false when the run has stopped.
  bool arrange_chunk(std::uint64_t chunk, Workspace& space) {
    char* const buffer = space.buffer.data();
    LineWriter& out = space.out;
    const std::uint64_t start = from_ + chunk * chunk_size_;
    const std::size_t before = chunk > 0 ? 1 : 0;
    const std::optional<std::size_t> got =
        read_fully(start - before, buffer, space.buffer.capacity() - 1 + before);
    // The input ends before the chunk, or the chunk could not be read.
    if (!got || *got <= before) return turns_.stop(chunk);
    space.buffer.seal(*got);
    const char* const text = buffer + before;
    const std::size_t size = *got - before;
    const std::size_t own = std::min(size, chunk_size_);
    const bool in_token = before > 0 && !is_space(static_cast<unsigned char>(text[-1]));
    const std::uint64_t values = count_values(text, own, in_token, kernel_);
    const LineEnds line_ends = find_line_ends(text, text + own);

    // Hands the counts on to the next chunk at once, so that it need not wait for this one's
    // groups.
    const std::optional<Prefix> before_chunk = turns_.take_prefix(chunk, [&](Prefix prefix) {
      prefix.values += values;
      prefix.lines.lines_ended += line_ends.count;
      if (line_ends.count > 0) prefix.lines.line_start = start + line_ends.after_last;
      return prefix;
    });
    if (!before_chunk) return false;
    const Prefix& prefix = *before_chunk;

    const std::int64_t first_group = groups_started(prefix.values);
    if (first_group >= count_) return turns_.stop(chunk);
    const std::int64_t groups =
        std::min(groups_started(prefix.values + values), count_) - first_group;
    const char* first_value = text;
    FastRun run{0, 0};
    if (groups > 0) {
      first_value =
          nth_value(text, own, in_token,
                    kGroupSize * static_cast<std::uint64_t>(first_group) - prefix.values, kernel_);
      const auto from = static_cast<std::size_t>(first_value - text);
      run = arrange_own_groups(first_value, size - from, start + from, groups, out);
    }

    if (!turns_.wait_to_write(chunk)) return false;
    out.flush();  // only the chunk whose turn it is writes; a failure is kept, not thrown
    std::optional<ParallelRun> result;
    if (run.groups > 0)
      result = ParallelRun{first_group + run.groups,
                           {start, prefix.lines},
                           start + static_cast<std::uint64_t>(first_value - text) + run.end};
    turns_.end_turn(chunk, result, run.groups < groups || first_group + run.groups == count_);
    return true;
  }

  // Writes `groups` groups from the `size` bytes at `text`, which lie at `offset` in the input:
  // with the fast path, and a group that runs on past those bytes with the reference scanner,
  // which reads the input itself. Stops early at a fault, or at a group that could not be read
  // (a read that failed, or memory lacking for it).
  FastRun arrange_own_groups(const char* text, std::size_t size, std::uint64_t offset,
                             std::int64_t groups, LineWriter& out) {
    FastRun done{0, 0};
    for (;;) {
      if (done.end < size) {
        const FastRun run =
            arrange_groups(text + done.end, size - done.end, groups - done.groups, out, kernel_);
        done = {done.groups + run.groups, done.end + run.end};
      }
      if (done.groups == groups) return done;
      const std::optional<std::size_t> stray = arrange_stray_group(offset + done.end, out);
      if (!stray) return done;
      done = {done.groups + 1, done.end + *stray};
    }
  }

  // Writes the group at `offset`, read from the input with the reference scanner; returns the
  // bytes it takes, or nothing where it holds a fault or could not be read.
  std::optional<std::size_t> arrange_stray_group(std::uint64_t offset, LineWriter& out) {
    try {
      SourceFrom rest(input_, offset);
      Reader in(rest, kStrayGroupBlock);
      ReadGroup group;
      if (scan_group(in, group)) return std::nullopt;
      // The count of values took the group's last one to run on to white space or a sign; any
      // other byte after its digits is the start of a fault, which the reference scanner finds
      // once the threads have stopped here.
      if (const int next = in.peek(); next != -1 && !is_space(next) && next != '+' && next != '-')
        return std::nullopt;
      out.write(group);
      return static_cast<std::size_t>(in.offset());
    } catch (const SystemError&) {
      return std::nullopt;
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }

  // Reads from `offset` until `buffer` is full or the input ends; returns the bytes read, or
  // nothing where a read failed.
  std::optional<std::size_t> read_fully(std::uint64_t offset, char* buffer, std::size_t size) {
    std::size_t got = 0;
    try {
      while (got < size) {
        const std::size_t n = input_.read_at(offset + got, {buffer + got, size - got});
        if (n == 0) break;
        got += n;
      }
    } catch (const SystemError&) {
      return std::nullopt;
    }
    return got;
  }

  Source& input_;
  KeptFailureSink& output_;
  const std::uint64_t from_;
  const std::int64_t count_;
  const std::size_t chunk_size_;
  const Kernel kernel_;
  const std::size_t margin_;
  Turns turns_;
};

}  // namespace

ParallelRun arrange_in_parallel(Source& input, KeptFailureSink& output, Checkpoint from,
                                std::int64_t count, std::size_t chunk_size, Kernel kernel) {
  return ParallelArranger(input, output, from, count, chunk_size, kernel).run();
}

}  // namespace vrel
