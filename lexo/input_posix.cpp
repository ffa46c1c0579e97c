// Standard input on POSIX systems.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>

#include "input.hpp"

namespace lexo::input {
namespace {

static_assert(sizeof(off_t) == 8, "positions past 2 GiB need a 64-bit off_t");

[[noreturn]] void fail() {
  throw std::system_error(errno, std::generic_category());
}

// The mappings of the file, [begin, end), that a fault may fall in, and whether one did; begin
// 0 where a slot is free. Atomic, as the signal handler reads and writes them.
struct Watched {
  std::atomic<std::uintptr_t> begin{0}, end{0};
  std::atomic<bool> lost{false};
};
std::array<Watched, 4> g_watched;
// Taken before any mapping, as the handler may not ask the system for it.
std::uintptr_t g_page_size = 0;
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

// Reading a page of a mapping that the file no longer holds (it was cut short) raises SIGBUS.
// Where the page is in one of lexo's mappings, the handler maps zero bytes over the rest of
// that mapping, notes the loss, and returns: the read is made again and finds zeros, the scan
// goes on to the end of the mapping as if nothing happened, and whoever reads the mapping asks
// lost_bytes() before trusting what it found. So no scan is left halfway by a jump out
// of it, and every object stays whole. mmap is a plain system call on the systems that raise
// SIGBUS this way, safe in a handler though POSIX does not list it; should it fail, nothing
// can be read there, and the handler reports the loss and exits as main would have. A fault
// outside lexo's mappings is none of its business: the default action, ending the program,
// is restored and the signal raised again.
void on_bus_error(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t page = g_page_size;
  for (Watched& watched : g_watched) {
    const std::uintptr_t begin = watched.begin, end = watched.end;
    if (begin == 0 || address < begin || address >= end) continue;
    char* const from = static_cast<char*>(info->si_addr) - address % page;
    if (mmap(from, end - (address - address % page), PROT_READ,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      watched.lost = true;
      return;
    }
    static constexpr char kReport[] = "lexo: standard input: the file shrank while it was read\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kReport, sizeof kReport - 1);
    _exit(1);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Sets the handler up once; false where it can't be, and no mapping is safe.
bool watch_mappings() {
  static const bool watching = [] {
    g_page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action = {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  return watching;
}

// A pipe holds 64 KiB on Linux unless its reader or writer asks for more. Once a stream has
// given this much, lexo asks for the most that any program may by default, 1 MiB: each turn
// between the writer and lexo then passes up to 16 times as much, which made two words of 300
// MB through a pipe about three times as fast. Not before, so that what the writer of a short
// input sends past the second word, which lexo reads and can't give back, stays as little as it
// was. A refusal (a lower limit, not a pipe) changes nothing.
void widen_long_pipe(std::size_t just_read) {
#ifdef F_SETPIPE_SZ
  constexpr std::uint64_t kLongStream = std::uint64_t{1} << 20;
  constexpr int kWidePipe = 1 << 20;
  static std::uint64_t taken = 0;
  if (taken < kLongStream && (taken += just_read) >= kLongStream)
    fcntl(STDIN_FILENO, F_SETPIPE_SZ, kWidePipe);
#else
  static_cast<void>(just_read);  // the system has no call to widen a pipe
#endif
}

}  // namespace

void prepare_standard_streams() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::optional<std::uint64_t> file_offset() {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Some files call themselves regular yet can't seek, as a kernel's trace pipes: they are read
  // as the stream they are.
  const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (offset < 0) return std::nullopt;
  return static_cast<std::uint64_t>(offset);
}

std::size_t read(std::span<char> into) {
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, into.data(), into.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail();
  widen_long_pipe(static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n);
}

std::size_t read_at(std::uint64_t position, std::span<char> into) {
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t n = pread(STDIN_FILENO, into.data() + got, into.size() - got,
                            static_cast<off_t>(position + got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fail();
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void seek(std::uint64_t position) {
  if (lseek(STDIN_FILENO, static_cast<off_t>(position), SEEK_SET) < 0) fail();
}

std::uint64_t file_size() {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0) fail();
  return static_cast<std::uint64_t>(status.st_size);
}

std::size_t map_granularity() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

const char* map(std::uint64_t position, std::size_t size) {
  // A 32-bit program maps no further than 4 GiB into a file: past that, qemu's user mode, which
  // runs such programs on 64-bit kernels that can't, cuts the offset to 32 bits and maps other
  // bytes of the file without an error. Reads by position serve there.
  if (sizeof(void*) < 8 && position + size > std::uint64_t{1} << 32) return nullptr;
  if (!watch_mappings()) return nullptr;
  void* const mapped =
      mmap(nullptr, size, PROT_READ, MAP_SHARED, STDIN_FILENO, static_cast<off_t>(position));
  if (mapped == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  for (Watched& watched : g_watched) {
    std::uintptr_t free = 0;
    if (watched.begin.compare_exchange_strong(free, begin)) {
      watched.lost = false;
      watched.end = begin + size;
      // Read once, in order: the system reads ahead and drops what is behind.
      posix_madvise(mapped, size, POSIX_MADV_SEQUENTIAL);
      return static_cast<const char*>(mapped);
    }
  }
  munmap(mapped, size);
  return nullptr;
}

bool lost_bytes(const char* mapped) {
  for (const Watched& watched : g_watched)
    if (watched.begin == reinterpret_cast<std::uintptr_t>(mapped)) return watched.lost;
  return false;
}

void unmap(const char* mapped, std::size_t size) {
  for (Watched& watched : g_watched) {
    if (watched.begin == reinterpret_cast<std::uintptr_t>(mapped)) {
      watched.end = 0;
      watched.begin = 0;
    }
  }
  munmap(const_cast<char*>(mapped), size);
}

}  // namespace lexo::input
