#!/bin/sh
# Whole-program benchmark of vrel against its peers on generated inputs, each checked to give
# the same vrel.out first. Prints hyperfine's median times, throughput, each time as a multiple
# of vrel's, and peak resident memory from /usr/bin/time.
# Usage: run.sh WORK VREL VREL_KERNEL GENERATE SCANF_PEER CAREFUL_PEER AWK_PEER [TABLE...]
# A TABLE is a size in MB or the word "layouts"; by default 100, 1000 and layouts.
# VREL_KERNEL runs vrel's pass on the kernel it is given, for a row per kernel of this
# processor. The first size is the one all peers run on, and vrel on one CPU; larger sizes run
# vrel, its kernels, the careful peer and cp, to show how time and memory grow. "layouts" runs
# vrel and cp on the same 1,000,000 groups in each layout that GENERATE writes, checked to give
# the same vrel.out. Inputs are kept in WORK between runs.
# I686_VREL and I686_VREL_KERNEL, when set, are the same two programs built for 32-bit x86:
# rows named vrel-i686 time them beside this build on the first size and on every layout,
# where this machine runs 32-bit programs.
set -eu
work=$1 vrel=$2 vrel_kernel=$3 generate=$4 scanf_peer=$5 careful_peer=$6 awk_peer=$7
shift 7
i686_vrel=${I686_VREL:-} i686_kernel=${I686_VREL_KERNEL:-}
if [ -n "$i686_vrel" ] && ! "$i686_kernel" --list >/dev/null 2>&1; then
  echo "run.sh: this machine does not run 32-bit programs: no vrel-i686 rows" >&2
  i686_vrel=
fi
[ $# -gt 0 ] || set -- 100 1000 layouts
command -v hyperfine >/dev/null || { echo "run.sh: hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time is needed (apt-get install time)" >&2; exit 1; }

results=$work/results.txt layout_results=$work/layouts.txt
layout_size=59  # MB of the plain layout: 1,000,000 groups
mkdir -p "$work"
: >"$results"
: >"$layout_results"

# measure SIZE NAME RUNS COMMAND...: prints the median time and peak memory of COMMAND in the
# current directory. vrel.in is read through before each run: the kernel may drop pages of a
# large file from its cache between runs, and a run that had to read them from the disk would
# time the disk.
measure() {
  size=$1 name=$2 runs=$3
  shift 3
  hyperfine --shell=none --style=basic --warmup 1 --runs "$runs" --export-csv timing.csv \
    --prepare "cat vrel.in" --command-name "$name" "$*" >&2
  median=$(awk -F, 'NR == 2 { print $4 }' timing.csv)
  /usr/bin/time -f %M -o memory.txt "$@" >/dev/null
  echo "$size $name $median $(cat memory.txt)"
}

# check NAME FILE COMMAND...: COMMAND must write FILE as vrel wrote expected.out.
check() {
  name=$1 file=$2
  shift 2
  rm -f "$file"
  "$@" >/dev/null
  cmp -s "$file" expected.out || { echo "run.sh: $name differs from vrel" >&2; exit 1; }
}

# sizes SIZE...: vrel, its kernels and the peers on the plain layout of each size.
sizes() {
  first=$1
  for size in "$@"; do
    dir=$work/$size
    mkdir -p "$dir"
    cd "$dir"
    [ -s vrel.in ] || "$generate" "$size" >vrel.in
    "$vrel"
    mv vrel.out expected.out
    # cp is the floor: the same bytes read and written with no work on them.
    cp vrel.in expected.out.copy
    cmp -s vrel.in expected.out.copy
    rm expected.out.copy
    for kernel in $("$vrel_kernel" --list); do
      check "vrel-$kernel" vrel.out "$vrel_kernel" "$kernel"
    done
    if [ -n "$i686_vrel" ]; then
      check vrel-i686 vrel.out "$i686_vrel"
      for kernel in $("$i686_kernel" --list); do
        check "vrel-i686-$kernel" vrel.out "$i686_kernel" "$kernel"
      done
    fi
    check careful-peer vrel.out "$careful_peer"
    if [ "$size" = "$first" ]; then
      check scanf-peer vrel.out "$scanf_peer"
      check awk-peer vrel.out awk -f "$awk_peer" vrel.in
      measure "$size" vrel 10 "$vrel"
      for kernel in $("$vrel_kernel" --list); do
        measure "$size" "vrel-$kernel" 10 "$vrel_kernel" "$kernel"
      done
      command -v taskset >/dev/null && measure "$size" vrel-one-cpu 10 taskset -c 0 "$vrel"
      if [ -n "$i686_vrel" ]; then
        measure "$size" vrel-i686 10 "$i686_vrel"
        for kernel in $("$i686_kernel" --list); do
          measure "$size" "vrel-i686-$kernel" 10 "$i686_kernel" "$kernel"
        done
        command -v taskset >/dev/null &&
          measure "$size" vrel-i686-one-cpu 10 taskset -c 0 "$i686_vrel"
      fi
      measure "$size" careful-peer 5 "$careful_peer"
      measure "$size" scanf-peer 5 "$scanf_peer"
      measure "$size" awk-peer 3 awk -f "$awk_peer" vrel.in
      measure "$size" cp 10 cp vrel.in copy.out
    else
      measure "$size" vrel 5 "$vrel"
      for kernel in $("$vrel_kernel" --list); do
        measure "$size" "vrel-$kernel" 5 "$vrel_kernel" "$kernel"
      done
      measure "$size" careful-peer 3 "$careful_peer"
      measure "$size" cp 5 cp vrel.in copy.out
    fi >>"$results"
    rm -f vrel.out copy.out expected.out timing.csv memory.txt
  done
}

# layouts: vrel and cp on the same groups in every layout; each vrel.out must be the plain
# layout's, byte for byte.
layouts() {
  expected=$work/layouts/expected.out
  rm -f "$expected"
  for layout in $("$generate" --layouts | awk '{ print $1 }'); do
    dir=$work/layouts/$layout
    mkdir -p "$dir"
    cd "$dir"
    [ -s vrel.in ] || "$generate" "$layout_size" "$layout" >vrel.in
    "$vrel"
    if [ -e "$expected" ]; then
      cmp -s vrel.out "$expected" || { echo "run.sh: vrel.out of $layout differs from plain's" >&2; exit 1; }
    else
      cp vrel.out "$expected"
    fi
    if [ -n "$i686_vrel" ]; then
      cp vrel.out expected.out
      check vrel-i686 vrel.out "$i686_vrel"
      rm expected.out
    fi
    {
      measure "$layout" vrel 5 "$vrel"
      [ -z "$i686_vrel" ] || measure "$layout" vrel-i686 5 "$i686_vrel"
      measure "$layout" cp 5 cp vrel.in copy.out
    } >>"$layout_results"
    rm -f vrel.out copy.out timing.csv memory.txt
  done
  rm "$expected"
}

# The sizes run first, in the order given (the first is the one all peers run on), then the
# layouts.
size_list=
run_layouts=
for table in "$@"; do
  case $table in
    layouts) run_layouts=yes ;;
    *[!0-9]* | '') echo "run.sh: $table is neither a size in MB nor \"layouts\"" >&2; exit 2 ;;
    *) size_list="$size_list $table" ;;
  esac
done
# shellcheck disable=SC2086 # the sizes are words
if [ -n "$size_list" ]; then sizes $size_list; fi
if [ -n "$run_layouts" ]; then layouts; fi

if [ -s "$results" ]; then
  echo
  awk -v work="$work" '
    BEGIN {
      printf "%-8s %-18s %10s %10s %12s %12s\n", "input", "program", "median s", "MB/s",
             "x vrel time", "peak memory"
    }
    {
      cmd = "wc -c < " work "/" $1 "/vrel.in"; cmd | getline bytes; close(cmd)
      if ($2 == "vrel") base = $3
      printf "%-8s %-18s %10.3f %10.0f %12.2f %9.1f MB\n", $1 " MB", $2, $3, bytes / $3 / 1e6,
             $3 / base, $4 / 1024
      if ($2 ~ /-peer$/) goals = goals sprintf("%s MB: vrel is %.1f times as fast as %s\n", $1, $3 / base, $2)
      if ($2 == "cp") goals = goals sprintf("%s MB: vrel takes %.1f times the time of cp\n", $1, base / $3)
      time[$1, $2] = $3
      if ($2 ~ /^vrel-i686/) {
        peer = $2; sub(/-i686/, "", peer)
        goals = goals sprintf("%s MB: %s takes %.2f times the time of %s\n", $1, $2,
                              $3 / time[$1, peer], peer)
      }
    }
    END { printf "\n%s", goals }' "$results"
fi

# One row a layout: its size, vrel's and cp's medians, vrel against cp and against the plain
# layout, vrel's throughput and peak memory.
if [ -s "$layout_results" ]; then
  echo
  awk -v work="$work" -v with_i686="$i686_vrel" '
    BEGIN {
      printf "%-12s %6s %8s %8s %8s %8s %8s %12s", "layout", "MB", "vrel s", "cp s", "vrel/cp",
             "x plain", "MB/s", "peak memory"
      if (with_i686 != "") printf " %8s %9s", "i686 s", "i686/x64"
      printf "\n"
    }
    $2 == "vrel" { vrel = $3; memory = $4; i686 = ""; next }
    $2 == "vrel-i686" { i686 = $3; next }
    $2 == "cp" {
      cmd = "wc -c < " work "/layouts/" $1 "/vrel.in"; cmd | getline bytes; close(cmd)
      if (plain == "") plain = vrel
      printf "%-12s %6.0f %8.3f %8.3f %8.2f %8.2f %8.0f %9.1f MB", $1, bytes / 1e6, vrel, $3,
             vrel / $3, vrel / plain, bytes / vrel / 1e6, memory / 1024
      if (i686 != "") printf " %8.3f %9.2f", i686, i686 / vrel
      printf "\n"
    }' "$layout_results"
fi
