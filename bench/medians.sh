#!/bin/sh
# Prints the median time of every command in a hyperfine CSV export. The first command is the
# baseline, the cost of the launcher alone; every other command is shown with the baseline
# taken off, and as a multiple of the second command's net time. Medians, unlike means, stay
# put when a busy machine stalls a few runs. Usage: medians.sh results.csv
set -eu
awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i; next }
  {
    median = $column["median"] * 1e6
    if (NR == 2) {
      base = median
      printf "%-12s median %8.1f us (the baseline)\n", $column["command"], median
      next
    }
    net = median - base
    if (NR == 3) first = net
    printf "%-12s median %8.1f us, net %8.1f us, %6.2f x %s\n", $column["command"], median, net,
           net / first, NR == 3 ? "itself" : "the first"
  }' "$1"
