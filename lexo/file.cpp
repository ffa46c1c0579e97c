// The windows over lexo's regular file on standard input, and the reading of two words through
// them.
#include "file.hpp"

#include <algorithm>

#include "input.hpp"

namespace lexo {

void InputFile::Window::release() {
  if (is_mapping_) {
    lost_ = lost();
    input::unmap(bytes_, size_);
  }
  is_mapping_ = false;
  size_ = 0;
}

void InputFile::Window::move_to(std::uint64_t offset, std::size_t most) {
  release();
  if (may_map_) {
    // The size is taken again for each window: a file that grows is read as far as it goes.
    // Files of /proc and /sys say they are empty and hold what reading them finds: they are
    // read, as is a file that can't be mapped.
    const std::uint64_t file_size = input::file_size();
    if (file_size > 0) {
      if (offset >= file_size) return;
      const std::size_t granularity = input::map_granularity();
      const std::uint64_t base = offset / granularity * granularity;
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(
          (sizes_.mapped + granularity - 1) / granularity * granularity, file_size - base));
      if (const char* const mapped = input::map(base, length)) {
        offset_ = base;
        bytes_ = mapped;
        size_ = length;
        is_mapping_ = ever_mapped_ = true;
        return;
      }
    }
    // A file that can't be mapped here won't be further on.
    may_map_ = false;
  }
  // The first read is the largest: the first word read again asks for less and less.
  if (!buffer_) {
    buffer_size_ = std::min(most, sizes_.read);
    buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_);
  }
  offset_ = offset;
  bytes_ = buffer_.get();
  size_ = input::read_at(offset, {buffer_.get(), std::min(most, buffer_size_)});
}

bool InputFile::Window::lost() const {
  return lost_ || (is_mapping_ && input::lost_bytes(bytes_));
}

std::string_view InputFile::Window::at(std::uint64_t offset, std::size_t most) {
  if (offset < offset_ || offset - offset_ >= size_) {
    move_to(offset, most);
    if (size_ == 0) return {};
  }
  const auto skip = static_cast<std::size_t>(offset - offset_);
  return {bytes_ + skip, std::min(most, size_ - skip)};
}

void InputFile::check_holds(std::uint64_t end) const {
  // Where a mapping reaches past the end of a file that was cut short, the rest of its last
  // page reads as zero bytes without a fault, and the pages after it fault and read as zeros:
  // the file's size and the windows tell. Zero bytes never end a word, so the scan mostly runs
  // on to the file's new end, where WordComparer::ended() finds the loss too; this check holds
  // whatever the bytes read.
  if (scan_.lost() || first_.lost() || (mapped() && input::file_size() < start_ + end))
    throw InputShrank();
}

void read_words(WordComparer& words, InputFile& file) {
  while (!words.done()) {
    const std::string_view bytes = file.ahead(words.taken());
    if (bytes.empty()) {
      words.ended();
      break;
    }
    words.arrived_in_place(bytes);
  }
  file.check_holds(words.taken());
}

}  // namespace lexo
