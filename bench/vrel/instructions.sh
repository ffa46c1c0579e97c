#!/bin/sh
# Instructions per input byte of vrel's pass on each kernel: the 64-bit ARM build's under
# qemu-aarch64 (one executed instruction a logged "Trace" line, single-stepped), this machine's
# under valgrind's callgrind (which hides AVX-512 from the program). Each kernel runs the whole
# pass on one thread over vrel.in, 1 MB of groups in each layout, and must write the same
# vrel.out as the first; the counts are the same on every run.
# Usage: instructions.sh WORK GENERATE X86_KERNEL AARCH64_KERNEL [LAYOUT...]
# GENERATE writes the inputs, the two KERNEL programs are kernel_driver.cpp for this machine
# and for 64-bit ARM. The layouts are plain, signed and mixed unless named.
set -eu
work=$1 generate=$2 x86_kernel=$3 arm_kernel=$4
shift 4
[ $# -gt 0 ] || set -- plain signed mixed
command -v qemu-aarch64 >/dev/null || { echo "instructions.sh: qemu-aarch64 is needed (apt-get install qemu-user)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind is needed (apt-get install valgrind)" >&2; exit 1; }

mkdir -p "$work"
results=$work/results.txt
: >"$results"

# count BUILD KERNEL: the instructions that KERNEL's run executes on BUILD, in the current
# directory.
count() {
  case $1 in
    aarch64) qemu-aarch64 -singlestep -d exec,nochain -D /dev/stdout "$arm_kernel" "$2" --one-thread |
      grep -c '^Trace' ;;
    x86-64) valgrind --tool=callgrind --callgrind-out-file=/dev/null "$x86_kernel" "$2" --one-thread 2>&1 |
      awk '/Collected :/ { print $NF }' ;;
  esac
}

for layout in "$@"; do
  dir=$work/$layout
  mkdir -p "$dir"
  cd "$dir"
  [ -s vrel.in ] || "$generate" 1 "$layout" >vrel.in
  bytes=$(wc -c <vrel.in)
  rm -f expected.out
  for build in aarch64 x86-64; do
    if [ $build = aarch64 ]; then
      kernels=$(qemu-aarch64 "$arm_kernel" --list)
    else
      kernels=$(valgrind -q --tool=none "$x86_kernel" --list)
    fi
    for kernel in $kernels; do
      rm -f vrel.out
      instructions=$(count $build "$kernel")
      if [ -e expected.out ]; then
        cmp -s vrel.out expected.out || { echo "instructions.sh: $build $kernel differs on $layout" >&2; exit 1; }
      else
        mv vrel.out expected.out
      fi
      echo "$layout $bytes $build $kernel $instructions" >>"$results"
    done
  done
  rm -f vrel.out expected.out
done

# One row a layout, build and kernel: the instructions per input byte, and as a multiple of the
# same build's portable kernel on that layout.
awk '
  BEGIN {
    printf "%-8s %7s %-8s %-9s %14s %12s\n", "layout", "bytes", "build", "kernel",
           "instr/byte", "x portable"
  }
  {
    per_byte = $5 / $2
    if ($4 == "portable") portable = per_byte
    printf "%-8s %7d %-8s %-9s %14.2f %12.2f\n", $1, $2, $3, $4, per_byte, per_byte / portable
  }' "$results"
