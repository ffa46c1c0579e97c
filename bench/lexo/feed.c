/* A minimal shell for hyperfine: `feed -c PROGRAM` runs PROGRAM with standard input from
   words.txt in the working directory. hyperfine measures the shell's own start-up with an
   empty command and takes it off every run; this one is a single small static program, far
   steadier than a real shell, so that start-ups well under a millisecond can be told apart. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3 || strcmp(argv[1], "-c") != 0) {
    fputs("usage: feed -c PROGRAM\n", stderr);
    return 2;
  }
  if (argv[2][0] == '\0') return 0;
  const int words = open("words.txt", O_RDONLY);
  if (words < 0 || dup2(words, STDIN_FILENO) < 0) {
    perror("feed: words.txt");
    return 2;
  }
  execl(argv[2], argv[2], (char*)NULL);
  perror(argv[2]);
  return 2;
}
