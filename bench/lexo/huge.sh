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
# I686_LEXO, when set, is lexo built for 32-bit x86: rows named lexo-i686-file and
# lexo-i686-pipe time it beside this build, with its time as a multiple of this build's, and
# its peak memory on the long words too, where this machine runs 32-bit programs.
# Usage: [I686_LEXO=...] huge.sh WORK LEXO [MEGABYTES]
set -eu
work=$1 lexo=$2 megabytes=${3:-300} i686_lexo=${I686_LEXO:-}
if [ -n "$i686_lexo" ] && ! "$i686_lexo" --version >/dev/null 2>&1; then
  echo "huge.sh: this machine does not run 32-bit programs: no lexo-i686 rows" >&2
  i686_lexo=
fi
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
trap 'rm -f $inputs timing.csv memory.txt results.txt' EXIT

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

# check LEXO INPUT ANSWER: LEXO must print ANSWER for INPUT, from the file and through a pipe.
check() {
  answer=$("$1" <"$2")
  [ "$answer" = "$3" ] || { echo "huge.sh: $1 printed $answer for $2, not $3" >&2; exit 1; }
  answer=$(cat "$2" | "$1")
  [ "$answer" = "$3" ] || { echo "huge.sh: $1 printed $answer for $2 through a pipe" >&2; exit 1; }
}
for program in "$lexo" $i686_lexo; do
  check "$program" equal.in 0
  check "$program" differs.in 1
  answer=$("$program" <short_long.in)
  [ "$answer" = -1 ] || { echo "huge.sh: $program printed $answer for short_long.in" >&2; exit 1; }
  answer=$("$program" <huge_first.in)
  [ "$answer" = -1 ] || { echo "huge.sh: $program printed $answer for huge_first.in" >&2; exit 1; }
done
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

# measure_words WORDS INPUT FILES: the rows of one pair of words.
measure_words() {
  measure "$1" lexo-file "$2" "'$lexo' <$2"
  measure "$1" lexo-pipe "$2" "cat $2 | '$lexo'"
  if [ -n "$i686_lexo" ]; then
    measure "$1" lexo-i686-file "$2" "'$i686_lexo' <$2"
    measure "$1" lexo-i686-pipe "$2" "cat $2 | '$i686_lexo'"
  fi
  measure "$1" cmp "$3" "cmp -s $3"
}
{
  measure_words equal equal.in "first second"
  measure_words last-byte differs.in "first differs"
} >results.txt

echo
awk -v bytes="$bytes" -v megabytes="$megabytes" '
  BEGIN {
    printf "two words of %d MB each\n", megabytes
    printf "%-10s %-14s %10s %12s %13s %10s\n", "words", "program", "median s", "x cmp time",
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
        printf "%-10s %-14s %10.3f %12.2f %10.1f MB", w, p, time[w, p], time[w, p] / time[w, "cmp"],
               memory[w, p] / 1e6
        if (p != "cmp") printf " %10.2f", memory[w, p] / bytes
        if (p ~ /-i686-/) {
          x86_64 = p; sub(/-i686/, "", x86_64)
          printf "   %.2f times %s'"'"'s time", time[w, p] / time[w, x86_64], x86_64
        }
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
# peak LEXO INPUT: LEXO's peak memory in MB on INPUT from the file.
peak() {
  /usr/bin/time -f %M -o memory.txt "$1" <"$2" >/dev/null
  awk '{ printf "%.1f", $1 * 1024 / 1e6 }' memory.txt
}
for program in "$lexo" $i686_lexo; do
  name=lexo
  [ "$program" = "$lexo" ] || name=lexo-i686
  echo "from a file, a one-byte first word and a second of 128 MiB: $name peak memory $(peak "$program" short_long.in) MB"
  echo "from a file, a first word of 3 GiB and a one-byte second: $name peak memory $(peak "$program" huge_first.in) MB"
done
