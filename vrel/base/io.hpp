// Byte sources and sinks, and the errors they raise. The arrangement logic sees input and
// output only through these, so it runs the same over files, memory and test doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace vrel {

// A failed read or write: the file it concerns and the system's error number, which code()
// holds as lexo's errors do.
class SystemError : public std::system_error {
 public:
  SystemError(std::string file, int error)
      : std::system_error(error, std::generic_category(), file), file(std::move(file)) {}
  std::string file;
};

// Inputs that can be read anywhere are read by two threads in chunks of this size. The smallest
// input worth the threads: below two chunks they would take turns, not share.
inline constexpr std::size_t kDefaultChunk = std::size_t{512} << 10;
inline constexpr std::uint64_t kParallelMinimum = 2 * kDefaultChunk;

class Source {
 public:
  virtual ~Source() = default;
  // Fills a prefix of `buffer` and returns its length; 0 means the end of the input.
  // Throws SystemError when the read fails.
  virtual std::size_t read(std::span<char> buffer) = 0;

  // Whether read_at works: the input can be read anywhere, by several threads at once, apart
  // from read(). A file says so only when it holds kParallelMinimum bytes or more.
  virtual bool can_read_at() const { return false; }
  // As read, from `offset` bytes into the input.
  virtual std::size_t read_at(std::uint64_t /*offset*/, std::span<char> /*buffer*/) { return 0; }
};

// Reads a source that can be read anywhere as a stream that starts at `offset`.
class SourceFrom final : public Source {
 public:
  SourceFrom(Source& source, std::uint64_t offset) : source_(source), offset_(offset) {}
  std::size_t read(std::span<char> buffer) override {
    const std::size_t n = source_.read_at(offset_, buffer);
    offset_ += n;
    return n;
  }

 private:
  Source& source_;
  std::uint64_t offset_;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // Writes all of `bytes` or throws SystemError.
  virtual void write(std::span<const char> bytes) = 0;
};

// Writes to `sink` until a write fails, then keeps that failure and drops every later write:
// the input is still read on to its first fault, so that a run tells the same failures
// however its lines were gathered into writes, and by however many threads.
class KeptFailureSink final : public Sink {
 public:
  explicit KeptFailureSink(Sink& sink) : sink_(sink) {}
  void write(std::span<const char> bytes) override {
    if (failure) return;
    try {
      sink_.write(bytes);
    } catch (SystemError& error) {
      failure = std::move(error);
    }
  }
  std::optional<SystemError> failure;

 private:
  Sink& sink_;
};

// Input held in memory, handed out at most `chunk` bytes at a time so that tests can put
// block boundaries anywhere. It can be read anywhere, as a file can, or only in order, as a
// pipe is.
class MemorySource final : public Source {
 public:
  enum class Access { anywhere, in_order };

  explicit MemorySource(std::string_view text, std::size_t chunk = SIZE_MAX,
                        Access access = Access::anywhere)
      : text_(text), chunk_(chunk), access_(access) {}
  std::size_t read(std::span<char> buffer) override;
  bool can_read_at() const override { return access_ == Access::anywhere; }
  std::size_t read_at(std::uint64_t offset, std::span<char> buffer) override;

 private:
  std::string_view text_;
  std::size_t chunk_;
  Access access_;
  std::size_t read_ = 0;  // by read()
};

class StringSink final : public Sink {
 public:
  void write(std::span<const char> bytes) override { text.append(bytes.data(), bytes.size()); }
  std::string text;
};

}  // namespace vrel
