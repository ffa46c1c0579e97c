#!/bin/sh
# Huge words: lexo on two words of MEGABYTES (default 300) on standard input, from a file in the
# page cache (lexo-file, which reads it through windows mapped over it) and through a pipe from
# cat (lexo-pipe, which holds the first word), against cmp of the same two words in two files;
# once with equal words and once with words that differ in their last byte, each answer
# checked first. Prints hyperfine's median times, peak resident memory from /usr/bin/time,
# lexo's time as a multiple of cmp's and its memory as a multiple of the first word; then
# lexo's peak memory from a file on a one-byte first word and a second of 128 MB, and on a
# first word of 3 GiB (zero bytes, from a sparse file, which takes no room on the disk). The
# other inputs, about 7 times MEGABYTES, are written into WORK and removed at the end.
# Usage: huge.sh WORK LEXO [MEGABYTES]
set -eu
work=$1 lexo=$2 megabytes=${3:-300}
command -v hyperfine >/dev/null || { echo "huge.sh: hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "huge.sh: /usr/bin/time is needed (apt-get install time)" >&2; exit 1; }
bytes=$((megabytes * 1000000))
long_bytes=$((128 * 1024 * 1024))
mkdir -p "$work"
cd "$work"
needed_kb=$(((7 * bytes + long_bytes) / 1024))
free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
[ "$free_kb" -gt "$needed_kb" ] ||
  { echo "huge.sh: $((needed_kb / 1024)) MB of free space is needed in $work" >&2; exit 1; }
inputs="first second differs equal.in differs.in short_long.in huge_first.in"
trap 'rm -f $inputs timing.csv memory.txt huge_memory.txt results.txt' EXIT

# A word of letters and digits, a copy of it, and one that differs in its last byte: "!" sorts
# before every letter and digit.
yes abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ | tr -d '\n' |
  head -c "$bytes" >first
cp first second
{ head -c $((bytes - 1)) first; printf '!'; } >differs
{ cat first; printf ' '; cat second; printf '\n'; } >equal.in
{ cat first; printf ' '; cat differs; printf '\n'; } >differs.in
{ printf 'a '; head -c "$long_bytes" first; printf '\n'; } >short_long.in
truncate -s 3G huge_first.in
printf ' b\n' >>huge_first.in

# check INPUT ANSWER: lexo must print ANSWER for INPUT.
check() {
  answer=$("$lexo" <"$1")
  [ "$answer" = "$2" ] || { echo "huge.sh: lexo printed $answer for $1, not $2" >&2; exit 1; }
}
check equal.in 0
check differs.in 1
check short_long.in -1
check huge_first.in -1
[ "$(cat equal.in | "$lexo")" = 0 ] || { echo "huge.sh: lexo is wrong through a pipe" >&2; exit 1; }
cmp -s first second
if cmp -s first differs; then echo "huge.sh: cmp finds no difference" >&2; exit 1; fi

# measure WORDS NAME FILES COMMAND: prints the median time of COMMAND (run by a shell) and its
# peak memory in KB. FILES, its input, are read through before each run, so that they come from
# the page cache; the warm-up run also lets the kernel gather large pages.
measure() {
  words=$1 name=$2 files=$3 command=$4
  hyperfine --style=basic --warmup 1 --runs 5 --ignore-failure --export-csv timing.csv \
    --prepare "cat $files" --command-name "$name" "$command" >&2
  median=$(awk -F, 'NR == 2 { print $4 }' timing.csv)
  /usr/bin/time -f %M -o memory.txt sh -c "exec $command" >/dev/null || true
  # GNU time puts a line before the figure when the command fails, as cmp does on a difference.
  echo "$words $name $median $(tail -n 1 memory.txt)"
}

{
  measure equal lexo-file equal.in "'$lexo' <equal.in"
  measure equal lexo-pipe equal.in "cat equal.in | '$lexo'"
  measure equal cmp "first second" "cmp -s first second"
  measure last-byte lexo-file differs.in "'$lexo' <differs.in"
  measure last-byte lexo-pipe differs.in "cat differs.in | '$lexo'"
  measure last-byte cmp "first differs" "cmp -s first differs"
} >results.txt
"$lexo" <short_long.in >/dev/null
/usr/bin/time -f %M -o memory.txt "$lexo" <short_long.in >/dev/null
/usr/bin/time -f %M -o huge_memory.txt "$lexo" <huge_first.in >/dev/null

echo
awk -v bytes="$bytes" -v megabytes="$megabytes" '
  BEGIN {
    printf "two words of %d MB each\n", megabytes
    printf "%-10s %-10s %10s %12s %13s %10s\n", "words", "program", "median s", "x cmp time",
           "peak memory", "x word"
  }
  {
    time[$1, $2] = $3; memory[$1, $2] = $4 * 1024
    if (!($1 in seen)) { seen[$1]; words[++n] = $1 }
    if (!($2 in known)) { known[$2]; programs[++m] = $2 }
  }
  END {
    for (i = 1; i <= n; i++) {
      w = words[i]
      for (j = 1; j <= m; j++) {
        p = programs[j]
        printf "%-10s %-10s %10.3f %12.2f %10.1f MB", w, p, time[w, p], time[w, p] / time[w, "cmp"],
               memory[w, p] / 1e6
        if (p != "cmp") printf " %10.2f", memory[w, p] / bytes
        printf "\n"
      }
    }
    printf "\n"
    for (i = 1; i <= n; i++) {
      w = words[i]
      for (j = 1; j <= m; j++) {
        p = programs[j]
        if (p == "cmp") continue
        printf "%s, %s: lexo takes %.2f times the time of cmp, and %.3f times the first word in memory\n",
               w, p, time[w, p] / time[w, "cmp"], memory[w, p] / bytes
      }
    }
  }' results.txt
megabytes_of() { awk '{ printf "%.1f", $1 * 1024 / 1e6 }' "$1"; }
echo "from a file, a one-byte first word and a second of 128 MiB: lexo peak memory $(megabytes_of memory.txt) MB"
echo "from a file, a first word of 3 GiB and a one-byte second: lexo peak memory $(megabytes_of huge_memory.txt) MB"
