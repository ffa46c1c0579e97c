// Byte sources and sinks, and the errors they raise. The arrangement logic sees input and
// output only through these, so it runs the same over files, memory and test doubles.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vrel {

// A failed read or write: the file it concerns and the system's error number.
struct SystemError {
  std::string file;
  int code;
};

class Source {
 public:
  virtual ~Source() = default;
  // Fills a prefix of `buffer` and returns its length; 0 means the end of the input.
  // Throws SystemError when the read fails.
  virtual std::size_t read(std::span<char> buffer) = 0;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // Writes all of `bytes` or throws SystemError.
  virtual void write(std::span<const char> bytes) = 0;
};

// Input held in memory, handed out at most `chunk` bytes at a time so that tests can put
// block boundaries anywhere.
class MemorySource final : public Source {
 public:
  explicit MemorySource(std::string_view text, std::size_t chunk = SIZE_MAX)
      : rest_(text), chunk_(chunk) {}
  std::size_t read(std::span<char> buffer) override;

 private:
  std::string_view rest_;
  std::size_t chunk_;
};

class StringSink final : public Sink {
 public:
  void write(std::span<const char> bytes) override { text.append(bytes.data(), bytes.size()); }
  std::string text;
};

}  // namespace vrel
