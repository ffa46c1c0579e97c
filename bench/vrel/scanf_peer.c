/* The same job as vrel, written the straightforward way with scanf and printf: the speed peer
   of the benchmark. It trusts its input, as only a benchmark peer may. */
#include <stdio.h>

int main(void) {
  if (!freopen("vrel.in", "r", stdin) || !freopen("vrel.out", "w", stdout)) return 1;
  int count;
  if (scanf("%d", &count) != 1) return 1;
  while (count-- > 0) {
    int group[9], line[9], used = 0;
    for (int i = 0; i < 9; i++)
      if (scanf("%d", &group[i]) != 1) return 1;
    for (int i = 8; i >= 1; i--)
      if (group[i] < group[0]) line[used++] = group[i];
    line[used++] = group[0];
    for (int i = 1; i < 9; i++)
      if (group[i] >= group[0]) line[used++] = group[i];
    for (int i = 0; i < 9; i++)
      printf("%d ", line[i]);
    puts("");
  }
  return 0;
}
