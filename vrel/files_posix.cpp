// The file layer on POSIX systems.
#include "files.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>

namespace vrel {

static_assert(sizeof(off_t) == 8, "offsets past 2 GiB need a 64-bit off_t");

namespace {

// The most one call reads or writes: POSIX allows no more than SSIZE_MAX.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

std::size_t call_size(std::span<const char> bytes) {
  return std::min(bytes.size(), kLargestCall);
}

File::Identity by_inode(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// A character device may be both files; a block device is told by the device it names, as
// two nodes may name one; anything else by device and inode.
std::optional<File::Identity> identity_in(const struct stat& status) {
  if (S_ISCHR(status.st_mode)) return std::nullopt;
  if (S_ISBLK(status.st_mode))
    return File::Identity{static_cast<std::uint64_t>(status.st_rdev), 0, true};
  return by_inode(status);
}

// Where `path` leads once every link on the way is followed, whether or not anything is there:
// the directory it is in, by its identity, and its name in that directory.
struct Place {
  File::Identity directory;
  std::string name;
  friend bool operator==(const Place&, const Place&) = default;
};

// Where the last name in `path` starts: after its last slash, or at 0 where it has none
// (npos + 1 is 0).
std::size_t name_start(const std::string& path) {
  return path.rfind('/') + 1;
}

std::optional<Place> place_of(std::string path) {
  // As many links as the kernel follows; past that, nothing can be made there anyway.
  for (int links = 0; links < 40; ++links) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) == target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    // A relative target starts from the link's own directory.
    path.erase(target.front() == '/' ? 0 : name_start(path));
    path += target;
  }
  const std::size_t start = name_start(path);
  const std::string directory = start == 0 ? "." : path.substr(0, start);
  struct stat status;
  if (start == path.size() || stat(directory.c_str(), &status) != 0) return std::nullopt;
  return Place{by_inode(status), path.substr(start)};
}

// The emptying thread's stack, which needs little, taken with the program rather than when
// the thread starts: a stale vrel.out then costs a run no memory that one without it has.
// One file is emptied on it at a time; another is emptied where it is asked. A build with
// ThreadSanitizer, which keeps nearly 1 MiB of its own on each thread's stack, sets more.
#ifndef EMPTYING_STACK_KIB
#define EMPTYING_STACK_KIB 64
#endif
constexpr std::size_t kEmptyingStack = std::size_t{EMPTYING_STACK_KIB} << 10;
alignas(64) std::byte emptying_stack[kEmptyingStack];
std::atomic_flag emptying_stack_taken;

static_assert(sizeof(pthread_t) == sizeof(std::uintptr_t), "a thread's handle must fit");

}  // namespace

struct EmptyingThread {
  static void* run(void* file) {
    auto& output = *static_cast<OutputFile*>(file);
    output.emptying_error_ = output.resize(0);
    return nullptr;
  }
};

File::File(const char* name, bool for_writing) : name_(name) {
  do {
    descriptor_ = for_writing ? open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666)
                              : open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);  // a FIFO's open waits for its other end
  if (descriptor_ < 0) throw SystemError{name, errno};
  struct stat status;
  if (fstat(descriptor_, &status) != 0) {
    const int error = errno;
    ::close(descriptor_);
    throw SystemError{name, error};
  }
  regular_ = S_ISREG(status.st_mode);
  identity_ = identity_in(status);
  size_ = static_cast<std::uint64_t>(status.st_size);
}

File::Found File::look_up(const char* name) {
  struct stat status;
  if (stat(name, &status) != 0) return {errno, std::nullopt, false};
  return {0, identity_in(status), S_ISFIFO(status.st_mode)};
}

bool File::lead_to_one_place(const char* name, const char* other) {
  const auto place = place_of(name);
  return place && place == place_of(other);
}

int File::close_descriptor() {
  const int status = ::close(descriptor_);
  descriptor_ = -1;
  // After EINTR the descriptor is closed all the same on Linux, and may not be closed again.
  return status != 0 && errno != EINTR ? errno : 0;
}

std::size_t InputFile::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(descriptor_, buffer.data(), call_size(buffer));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw SystemError{name_, errno};
  }
}

std::size_t InputFile::read_at(std::uint64_t offset, std::span<char> buffer) {
  for (;;) {
    const ssize_t n =
        pread(descriptor_, buffer.data(), call_size(buffer), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw SystemError{name_, errno};
  }
}

int OutputFile::write_some(std::span<const char> bytes, std::size_t& written) {
  for (;;) {
    const ssize_t n = ::write(descriptor_, bytes.data(), call_size(bytes));
    if (n > 0) {
      written = static_cast<std::size_t>(n);
      return 0;
    }
    if (n == 0) return ENOSPC;
    if (errno != EINTR) return errno;
  }
}

int OutputFile::resize(std::uint64_t size) {
  while (ftruncate(descriptor_, static_cast<off_t>(size)) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

bool OutputFile::start_emptying() {
  if (emptying_stack_taken.test_and_set()) return false;
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstack(&attributes, emptying_stack, kEmptyingStack) == 0 &&
              pthread_create(&thread, &attributes, EmptyingThread::run, this) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    emptying_stack_taken.clear();
    return false;
  }
  emptying_ = true;
  emptying_thread_ = std::bit_cast<std::uintptr_t>(thread);
  return true;
}

void OutputFile::wait_for_emptying() {
  if (!emptying_) return;
  pthread_join(std::bit_cast<pthread_t>(emptying_thread_), nullptr);
  emptying_stack_taken.clear();
  emptying_ = false;
}

}  // namespace vrel
