// vrel's two files, through the system's own calls: no C library buffers to copy through, a
// read returns what the file has ready, and offsets are 64-bit on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <thread>

#include "io.hpp"

namespace vrel {

// An open file descriptor, closed with its owner.
class File {
 public:
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Whether both are one regular file, reached by two names (links, hard links) or one.
  bool is_same_file_as(const File& other) const {
    return identity_ && identity_ == other.identity_;
  }

 protected:
  // Opens `name` for reading, or for writing (created if need be, never emptied here); throws
  // SystemError naming `name`.
  File(const char* name, bool for_writing);

  // What tells two regular files apart: device and inode on POSIX, volume serial number and
  // file index on Windows.
  struct Identity {
    std::uint64_t device;
    std::uint64_t index;
    friend bool operator==(const Identity&, const Identity&) = default;
  };

  const char* name_;
  int descriptor_;
  bool regular_ = false;  // a regular file (a disk file on Windows), not a pipe or device
  std::optional<Identity> identity_;  // of a regular file
  std::uint64_t size_ = 0;            // as the file reported it when opened
};

class InputFile final : public File, public Source {
 public:
  explicit InputFile(const char* name) : File(name, false) {}

  // One read of the system: what a pipe or terminal has ready, without waiting for more.
  std::size_t read(std::span<char> buffer) override;
  // Only a regular file of a known size large enough for two threads to pay is read anywhere;
  // files under /proc and /sys call themselves regular yet report a size of 0, and can only
  // be read in order.
  bool can_read_at() const override;
  std::size_t read_at(std::uint64_t offset, std::span<char> buffer) override;
};

class OutputFile final : public File, public Sink {
 public:
  explicit OutputFile(const char* name) : File(name, true) {}
  ~OutputFile();

  // Empties the file if it is regular; a pipe, terminal or device is left as it is. Emptying
  // a large file frees its pages and waits on the file system for milliseconds, which the
  // caller can spend reading the input: such a file is emptied on a thread of its own, and
  // the first write waits for it.
  void empty();
  // Waits until the file is empty; throws SystemError if it could not be emptied.
  void emptied();
  void write(std::span<const char> bytes) override;
  // Closes the file, reporting what a close finds (a write that a network file system
  // deferred); throws SystemError.
  void close();

 private:
  void truncate();  // sets emptying_error_
  void wait_for_emptying();

  std::thread emptying_;
  int emptying_error_ = 0;
};

}  // namespace vrel
