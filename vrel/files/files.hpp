// vrel's two files, through the system's own calls: no C library buffers to copy through, a
// read returns what the file has ready, and offsets are 64-bit on every platform. This is the
// one interface; files_posix.cpp and files_windows.cpp hold each platform's calls, and
// files.cpp what both share.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/io.hpp"

namespace vrel {

// Has a write to a reader that has gone away, or past a limit on the size of files, fail as
// any other does, to be reported, rather than stop the program with a signal.
void fail_writes_rather_than_stop();

// An open file descriptor, closed with its owner.
class File {
 public:
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // What tells two files apart: device and inode on POSIX, volume serial number and file
  // index on Windows; for a block device, the device it names, whichever node names it.
  struct Identity {
    std::uint64_t device;
    std::uint64_t index;
    bool names_device = false;  // `device` is the one a device node names; `index` is unused
    friend bool operator==(const Identity&, const Identity&) = default;
  };

  // What looking up a name finds, following links.
  struct Found {
    int error = 0;                     // the system's error number; 0 where a file is there
    std::optional<Identity> identity;  // where it counts: not of a character device
    bool pipe = false;                 // a named pipe
    // Nothing is there, nor can be: not a failure to look, which says nothing either way.
    bool missing() const { return error == ENOENT || error == ENOTDIR; }
  };
  static Found look_up(const char* name);

  // Whether creating `name`, which leads to nothing yet, would make `other`: both lead, through
  // whatever links, to one place in one directory. Throws SystemError naming whichever of them
  // leads where it can't be told (its links can't all be followed), which is never taken for
  // somewhere else.
  static bool lead_to_one_place(const char* name, const char* other);

  // Whether both are one file, reached by two names (links, hard links) or one. Regular
  // files, pipes and block devices are told apart; a character device (a terminal,
  // /dev/null) is never the same as anything, as it may serve for reading and writing both.
  bool is_same_file_as(const File& other) const {
    return identity_ && identity_ == other.identity_;
  }
  // Whether a file that was looked up, but could not be opened, is this file.
  bool is_same_file_as(const Found& other) const {
    return identity_ && identity_ == other.identity;
  }

  // How much of `bytes` one call reads or writes: no system takes more than 2 GiB at once
  // (POSIX no more than SSIZE_MAX, Windows counts in 32 bits).
  static std::size_t call_size(std::span<const char> bytes) {
    return std::min(bytes.size(), std::size_t{1} << 30);
  }

 protected:
  // Opens `name` for reading, or for writing (created if need be, never emptied here); throws
  // SystemError naming `name`.
  File(const char* name, bool for_writing);
  // Closes the descriptor; returns 0 or the system's error number.
  int close_descriptor();

  const char* name_;
  int descriptor_;
  bool regular_ = false;  // a regular file (a disk file on Windows), not a pipe or device
  std::optional<Identity> identity_;  // where it counts: not of a character device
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
  // Waits until the file is empty; throws SystemError, the first time it is asked, if it
  // could not be emptied.
  void emptied();
  // Writes all of `bytes` or throws SystemError, having cut a regular file back to the end of
  // its last whole line, so that a reader never takes a line cut short for a whole one. Bytes
  // are dropped, not written over the old text, where the file could not be emptied.
  void write(std::span<const char> bytes) override;
  // Closes the file, reporting a failure to empty it that emptied() has not, or what a close
  // finds (a write that a network file system deferred); throws SystemError.
  void close();

 private:
  // Each platform's calls: one write, which sets `written` to the bytes written, at least one,
  // and setting the file's size, which both return 0 or the system's error number; and the
  // emptying thread.
  int write_some(std::span<const char> bytes, std::size_t& written);
  int resize(std::uint64_t size);
  bool start_emptying();  // whether the thread started
  void wait_for_emptying();
  // Empties the file here, noting a failure for emptied(); what the emptying thread runs.
  void empty_here() { emptying_error_ = resize(0); }
  friend struct EmptyingThread;  // each platform's start of that thread

  bool emptying_ = false;               // a thread empties the file
  std::uintptr_t emptying_thread_ = 0;  // its handle, as the platform's calls take it
  int emptying_error_ = 0;
  bool emptying_reported_ = false;
  std::uint64_t written_ = 0;      // bytes written since the file was emptied
  std::uint64_t whole_lines_ = 0;  // of them, up to the end of the last line end
};

}  // namespace vrel
