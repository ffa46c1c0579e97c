# The same job as vrel in awk: the first token is the count, then every nine tokens make a
# group. Writes vrel.out itself so that it runs with no shell around it.
{
  for (i = 1; i <= NF; i++) {
    if (!started) { count = $i + 0; started = 1; if (count <= 0) exit; continue }
    group[size++] = $i + 0
    if (size < 9) continue
    line = ""
    for (j = 8; j >= 1; j--) if (group[j] < group[0]) line = line sprintf("%d ", group[j])
    line = line sprintf("%d ", group[0])
    for (j = 1; j <= 8; j++) if (group[j] >= group[0]) line = line sprintf("%d ", group[j])
    print line > "vrel.out"
    size = 0
    if (++done == count) exit
  }
}
