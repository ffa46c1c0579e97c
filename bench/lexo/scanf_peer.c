/* The same job as lexo, written as plainly as C allows: the start-up peer of the benchmark. */
#include <stdio.h>
#include <string.h>

static char first[105], second[105];

int main(void) {
  if (scanf("%104s%104s", first, second) != 2) return 1;
  printf("%d", strcmp(first, second));
  return 0;
}
