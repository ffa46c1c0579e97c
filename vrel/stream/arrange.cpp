// A whole run: the count, then its groups, each read by the fast path where it can take them
// and by the reference scanner where it can't, on one thread or two, up to the first fault.
#include "stream/arrange.hpp"

#include <cstring>
#include <string_view>
#include <utility>

#include "base/group.hpp"
#include "base/lines.hpp"
#include "fast/fast_path.hpp"
#include "stream/parallel.hpp"
#include "stream/scan.hpp"

namespace vrel {

namespace {

// Enough for any count but one of many leading zeros or much white space.
constexpr std::size_t kCountBlock = 4096;

InputError fault_at(const Reader& in, const Scanned& token, const std::string& context,
                    std::string_view expected, std::string_view range) {
  std::string message = context + "expected ";
  message += expected;
  if (token.is_integer) message += range;
  message += ", found " + token.found.describe();
  return {in.position_of(token.offset), std::move(message)};
}

// Reads a group token by token with the reference scanner, which takes any input.
std::optional<InputError> read_group(Reader& in, ReadGroup& group, std::int64_t number) {
  if (const std::optional<Scanned> token = scan_group(in, group))
    return fault_at(in, *token, "group " + std::to_string(number) + ": ", "an integer",
                    " from -2147483648 to 2147483647");
  return std::nullopt;
}

// Reads the count and the groups into `out`, which writes to `output`; returns the first
// fault in the input. Throws SystemError when a read fails.
std::optional<InputError> arrange_groups_in(Source& input, KeptFailureSink& output, LineWriter& out,
                                            std::size_t block_size, Scanner scanner,
                                            std::size_t chunk_size, Kernel kernel) {
  // With two threads, the count is read in a small block: the groups are read anew in chunks.
  const bool parallel = scanner == Scanner::fast && input.can_read_at();
  std::optional<Reader> in(std::in_place, input, parallel ? kCountBlock : block_size);
  std::optional<SourceFrom> rest;  // what `in` reads after the threads

  if (skip_byte_order_mark(*in) == Encoding::utf16)
    return InputError{std::nullopt,
                      "UTF-16 text; vrel reads ASCII or UTF-8 (save the file in one of those)"};
  const Scanned count = scan_int(*in);
  if (!count.is_integer || count.value < 0 || count.value > INT32_MAX)
    return fault_at(*in, count, "", "a group count", " from 0 to 2147483647");

  std::optional<InputError> fault;
  ReadGroup group;
  std::int64_t number = 1;
  if (parallel && count.value > 0) {
    const Checkpoint from = in->checkpoint();
    const ParallelRun run =
        arrange_in_parallel(input, output, from, count.value, chunk_size, kernel);
    number += run.groups;
    // The threads stop only at a fault, or where they could not be had: one thread reads on
    // from the end of their last group, for the lines before the fault and its diagnostic, or
    // for all the groups.
    if (number <= count.value) {
      const Checkpoint resume = run.groups > 0 ? run.checkpoint : from;
      rest.emplace(input, resume.offset);  // the reader it replaces reads no more
      in.emplace(*rest, block_size, resume);
      in->skip_to(run.groups > 0 ? run.end : from.offset);
    }
  }
  for (; number <= count.value; ++number) {
    if (scanner == Scanner::fast) {
      // Groups straight from the block.
      const FastRun run =
          arrange_groups(in->cursor(), static_cast<std::size_t>(in->end() - in->cursor()),
                         count.value - number + 1, out, kernel);
      in->advance_to(in->cursor() + run.end);
      number += run.groups;
      if (number > count.value) break;
    }
    // Then a group that the fast path can't take: one that runs past the block, or one that
    // holds a fault.
    if ((fault = read_group(*in, group, number))) break;
    out.write(group);
  }
  return fault;
}

}  // namespace

Outcome arrange_all(Source& input, Sink& output, const ArrangeOptions& options) {
  // A failed write stops the writing, not the reading: the first fault in the input is found
  // all the same, wherever the lines before it were cut into writes.
  KeptFailureSink kept(output);
  LineWriter out(kept);
  std::optional<InputError> fault;
  try {
    fault = arrange_groups_in(input, kept, out, options.block_size, options.scanner,
                              options.chunk_size, options.kernel);
  } catch (const SystemError& error) {
    // Only a read throws here: a read that failed is a fault of the input where it stands,
    // after the lines of the groups that ended before it.
    fault = InputError{std::nullopt, std::strerror(error.code().value())};
  }
  out.flush();
  return {std::move(fault), std::move(kept.failure)};
}

}  // namespace vrel
