// What the file layer does the same way on every platform.
#include "files/files.hpp"

#include <algorithm>
#include <iterator>

namespace vrel {

namespace {

// The smallest file worth emptying on a thread of its own: below it, starting the thread
// takes longer than the emptying.
constexpr std::uint64_t kEmptyingAside = std::uint64_t{1} << 20;

}  // namespace

File::~File() {
  if (descriptor_ >= 0) close_descriptor();
}

bool InputFile::can_read_at() const {
  return regular_ && size_ >= kParallelMinimum;
}

OutputFile::~OutputFile() {
  wait_for_emptying();
}

void OutputFile::empty() {
  if (!regular_) return;
  // Where no thread can be had, the file is emptied here.
  if (size_ >= kEmptyingAside && start_emptying()) return;
  empty_here();
}

void OutputFile::emptied() {
  wait_for_emptying();
  if (emptying_error_ != 0 && !emptying_reported_) {
    emptying_reported_ = true;
    throw SystemError{name_, emptying_error_};
  }
}

void OutputFile::write(std::span<const char> bytes) {
  wait_for_emptying();
  if (emptying_error_ != 0) return;  // for emptied() to report
  while (!bytes.empty()) {
    std::size_t n = 0;
    if (const int error = write_some(bytes, n); error != 0) {
      // A write that failed may have written some of its bytes all the same (Windows says so
      // of a disk that fills). The failed write is what is reported, whether or not the cut
      // succeeds.
      if (regular_) resize(whole_lines_);
      throw SystemError{name_, error};
    }
    const auto written = bytes.first(n);
    const auto after_line_end = std::find(written.rbegin(), written.rend(), '\n').base();
    if (after_line_end != written.begin())
      whole_lines_ = written_ + static_cast<std::uint64_t>(after_line_end - written.begin());
    written_ += n;
    bytes = bytes.subspan(n);
  }
}

void OutputFile::close() {
  emptied();
  if (const int error = close_descriptor(); error != 0) throw SystemError{name_, error};
}

}  // namespace vrel
