// The file layer on POSIX systems.
#include "files/files.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vrel {

static_assert(sizeof(off_t) == 8, "offsets past 2 GiB need a 64-bit off_t");

namespace {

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

// Where a name leads once every link on the way is followed, whether or not anything is there:
// the directory it is in, by its identity, and its name in that directory.
struct Place {
  File::Identity directory;
  std::string name;
  friend bool operator==(const Place&, const Place&) = default;
};

// As many links as the kernel follows in one look-up.
constexpr int kMostLinks = 40;

// A directory held open only to look names up in it, needing no right to read it (O_PATH, as
// Linux has it). The walk goes from one to the next, as the kernel does, so that no path joined
// from the targets of links is ever handed to the system, whose limit on a path's length it
// could pass.
class Directory {
 public:
  // Opens `path` from the directory `at`; throws SystemError naming `followed`, the name
  // whose links are being followed.
  Directory(int at, const char* path, const char* followed)
      : descriptor_(openat(at, path, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
    if (descriptor_ < 0) fail(followed);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(Directory&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  ~Directory() { ::close(descriptor_); }

  int descriptor() const { return descriptor_; }
  File::Identity identity(const char* followed) const {
    struct stat status;
    if (fstat(descriptor_, &status) != 0) fail(followed);
    return by_inode(status);
  }

  // Throws the system's last error, naming `followed`.
  [[noreturn]] static void fail(const char* followed) {
    const int error = errno;
    throw SystemError{followed, error};
  }

 private:
  int descriptor_;
};

// A path still to walk, from `at` on: the name looked up, or the target of a link met on the
// way, ahead of what is left of the path that the link was met in.
struct Pending {
  std::string path;
  std::size_t at = 0;
  bool walked() const { return path.find_first_not_of('/', at) == std::string::npos; }
};

// The target of the link `name` in `directory`; empty where it has none.
std::string link_target(const Directory& directory, const std::string& name, const char* followed) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length =
      readlinkat(directory.descriptor(), name.c_str(), target.data(), target.size());
  if (length < 0) Directory::fail(followed);
  // No link the system makes is this long: what it says can't be taken whole.
  if (static_cast<std::size_t>(length) == target.size()) throw SystemError{followed, ENAMETOOLONG};
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// Where `name` leads, following links one name at a time, each relative target from the link's
// own directory; nothing where no file can be made there at all (a directory on the way that is
// missing or not one, a path that ends in a directory, ".", ".." or a slash). Where the walk
// itself fails (more links than the kernel follows, a directory that can't be searched, any
// other error), where `name` leads can't be told: throws SystemError naming `name`.
std::optional<Place> place_of(const char* name) {
  Directory directory(AT_FDCWD, *name == '/' ? "/" : ".", name);
  std::vector<Pending> pending{{name}};
  int links = 0;
  for (;;) {
    while (!pending.empty() && pending.back().walked())
      pending.pop_back();
    if (pending.empty()) return std::nullopt;  // "/" itself
    Pending& walking = pending.back();
    const std::size_t start = walking.path.find_first_not_of('/', walking.at);
    walking.at = std::min(walking.path.find('/', start), walking.path.size());
    const std::string step = walking.path.substr(start, walking.at - start);
    const bool last = std::ranges::all_of(pending, &Pending::walked);
    // A slash after the last name asks for a directory, in which open makes no file.
    if (last && std::ranges::any_of(pending, [](const Pending& p) { return p.at < p.path.size(); }))
      return std::nullopt;
    if (step == "." || step == "..") {
      if (last) return std::nullopt;
      if (step == "..") directory = Directory(directory.descriptor(), "..", name);
      continue;
    }
    struct stat status;
    if (fstatat(directory.descriptor(), step.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && last) return Place{directory.identity(name), step};
      if (errno == ENOENT) return std::nullopt;
      Directory::fail(name);
    }
    if (S_ISLNK(status.st_mode)) {
      if (++links > kMostLinks) throw SystemError{name, ELOOP};
      std::string target = link_target(directory, step, name);
      if (target.empty()) return std::nullopt;  // the kernel finds nothing there
      if (target.front() == '/') directory = Directory(AT_FDCWD, "/", name);
      pending.push_back({std::move(target)});
    } else if (last) {
      return Place{directory.identity(name), step};
    } else if (!S_ISDIR(status.st_mode)) {
      return std::nullopt;
    } else {
      directory = Directory(directory.descriptor(), step.c_str(), name);
    }
  }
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
    static_cast<OutputFile*>(file)->empty_here();
    return nullptr;
  }
};

void fail_writes_rather_than_stop() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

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
