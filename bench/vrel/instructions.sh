#!/bin/sh
# Instructions per input byte of vrel's pass on each kernel: the 64-bit ARM build's under
# qemu-aarch64 and the 32-bit x86 build's under qemu-i386 (one executed instruction a logged
# "Trace" line, single-stepped; qemu's processors have no AVX-512), this machine's under
# valgrind's callgrind (which hides AVX-512 from the program). Each kernel runs the whole pass on
# one thread over vrel.in, 1 MB of groups in each layout, and must write the same vrel.out as
# the first; the counts are the same on every run.
# Usage: [I686_KERNEL=...] instructions.sh WORK GENERATE X86_KERNEL AARCH64_KERNEL [LAYOUT...]
# GENERATE writes the inputs, the KERNEL programs are kernel_driver.cpp for this machine, for
# 64-bit ARM and, when I686_KERNEL is set, for 32-bit x86. The layouts are plain, signed and
# mixed unless named.
set -eu
work=$1 generate=$2 x86_kernel=$3 arm_kernel=$4 i686_kernel=${I686_KERNEL:-}
shift 4
[ $# -gt 0 ] || set -- plain signed mixed
command -v qemu-aarch64 >/dev/null || { echo "instructions.sh: qemu-aarch64 is needed (apt-get install qemu-user)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
builds="aarch64 x86-64"
[ -z "$i686_kernel" ] || builds="$builds i686"

mkdir -p "$work"
results=$work/results.txt
: >"$results"

# kernels BUILD: the kernels that BUILD's driver finds where it is counted.
kernels() {
  case $1 in
    aarch64) qemu-aarch64 "$arm_kernel" --list ;;
    i686) qemu-i386 "$i686_kernel" --list ;;
    x86-64) valgrind -q --tool=none "$x86_kernel" --list ;;
  esac
}

# traced EMULATOR PROGRAM KERNEL: the instructions that PROGRAM's run on KERNEL executes under
# EMULATOR, single-stepped.
traced() {
  "$1" -singlestep -d exec,nochain -D /dev/stdout "$2" "$3" --one-thread | grep -c '^Trace'
}

# count BUILD KERNEL: the instructions that KERNEL's run executes on BUILD, in the current
# directory.
count() {
  case $1 in
    aarch64) traced qemu-aarch64 "$arm_kernel" "$2" ;;
    i686) traced qemu-i386 "$i686_kernel" "$2" ;;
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
  for build in $builds; do
    for kernel in $(kernels $build); do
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

# One row a layout, build and kernel: the instructions per input byte, as a multiple of the
# same build's portable kernel on that layout, and for 32-bit x86 of the same kernel's on x86-64.
awk '
  BEGIN {
    printf "%-8s %7s %-8s %-9s %14s %12s %10s\n", "layout", "bytes", "build", "kernel",
           "instr/byte", "x portable", "x x86-64"
  }
  {
    per_byte = $5 / $2
    if ($4 == "portable") portable = per_byte
    if ($3 == "x86-64") x86_64[$1 " " $4] = per_byte
    printf "%-8s %7d %-8s %-9s %14.2f %12.2f", $1, $2, $3, $4, per_byte, per_byte / portable
    if ($3 == "i686") printf " %10.2f", per_byte / x86_64[$1 " " $4]
    printf "\n"
  }' "$results"
