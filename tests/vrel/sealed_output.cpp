// Runs a program with a memory file on descriptor 3 that holds SIZE bytes of old text and is
// sealed against shrinking, so that emptying it fails; the program's vrel.out can be a link to
// /proc/self/fd/3.
// Usage: sealed_output SIZE PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: sealed_output SIZE PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const std::string old(std::strtoul(argv[1], nullptr, 10), 'x');
  const int file = memfd_create("vrel.out", MFD_ALLOW_SEALING);
  if (file < 0 || write(file, old.data(), old.size()) != static_cast<ssize_t>(old.size()) ||
      fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK) != 0 || dup2(file, 3) != 3) {
    std::perror("sealed_output");
    return 2;
  }
  execv(argv[2], argv + 2);
  std::perror(argv[2]);
  return 2;
}
