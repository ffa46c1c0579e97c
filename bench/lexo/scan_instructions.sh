#!/bin/sh
# Instructions per input byte of lexo on two equal words of MEGABYTES (default 1) from a file,
# with each instruction set of its byte scans: each build single-stepped under qemu on processor
# models that have them or not (one executed instruction a logged "Trace" line), the set that
# lexo chose named after the model. x86-64: Westmere has SSE2 but not AVX2, Haswell has AVX2;
# 32-bit x86: pentium3 has no SSE2 either, so lexo scans a machine word at a time; 64-bit ARM:
# NEON. Each run must print 0. The input, 2 x MEGABYTES MB, is written into WORK and removed.
# Usage: scan_instructions.sh WORK X86_64_LEXO [I686_LEXO [AARCH64_LEXO [MEGABYTES]]]
set -eu
work=$1 x86_64=$2 i686=${3:-} aarch64=${4:-} megabytes=${5:-1}
mkdir -p "$work"
input=$work/equal_words.in
trap 'rm -f "$input"' EXIT
yes abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ | tr -d '\n' |
  head -c $((megabytes * 1000000)) >"$work/word"
{ cat "$work/word"; printf ' \n'; cat "$work/word"; printf '\n'; } >"$input"
rm -f "$work/word"
bytes=$(wc -c <"$input")

# row EMULATOR MODEL PROGRAM BUILD SCANS: PROGRAM's instructions on the input, on MODEL.
row() {
  command -v "$1" >/dev/null || { echo "scan_instructions.sh: $1 is needed (apt-get install qemu-user)" >&2; exit 1; }
  answer=$("$1" -cpu "$2" "$3" <"$input" 2>/dev/null)
  [ "$answer" = 0 ] || { echo "scan_instructions.sh: $4 on $2 printed $answer, not 0" >&2; exit 1; }
  count=$("$1" -cpu "$2" -singlestep -d exec,nochain -D /dev/stdout "$3" <"$input" 2>/dev/null |
    grep -c '^Trace')
  awk -v build="$4" -v model="$2" -v scans="$5" -v count="$count" -v bytes="$bytes" \
    'BEGIN { printf "%-8s %-10s %-6s %12d %10.3f\n", build, model, scans, count, count / bytes }'
}

printf '%-8s %-10s %-6s %12s %10s\n' build processor scans instructions "per byte"
row qemu-x86_64 Westmere "$x86_64" x86-64 sse2
row qemu-x86_64 Haswell "$x86_64" x86-64 avx2
if [ -n "$i686" ]; then
  row qemu-i386 pentium3 "$i686" i686 word
  row qemu-i386 Westmere "$i686" i686 sse2
  row qemu-i386 Haswell "$i686" i686 avx2
fi
[ -z "$aarch64" ] || row qemu-aarch64 max "$aarch64" aarch64 neon
