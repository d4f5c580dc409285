#!/usr/bin/env bash
# Builds the text fuzzer with clang++ into build/fuzz/ and runs it for a bounded time.
# Usage: fuzz/run.sh [seconds]   (default 30). Exits non-zero on a finding.
set -euo pipefail
seconds="${1:-30}"
case "$seconds" in ''|*[!0-9]*) echo "fuzz/run.sh: seconds must be a whole number, not '$seconds'" >&2; exit 2;; esac

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/fuzz"
cxx="${CXX_FUZZ:-}"
if [ -z "$cxx" ]; then
  for candidate in clang++ clang++-14; do
    if command -v "$candidate" >/dev/null 2>&1; then cxx="$candidate"; break; fi
  done
fi
if [ -z "$cxx" ]; then
  echo "fuzz/run.sh: clang++ not found; libFuzzer needs clang (install the clang package)" >&2
  exit 1
fi

mkdir -p "$out/corpus" "$out/artifacts"
echo "fuzz/run.sh: building $out/text_fuzz with $cxx"
"$cxx" -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root" "$root/fuzz/text_fuzz.cpp" "$root/core/files/Text.cpp" \
  -o "$out/text_fuzz"

# New inputs go to the build folder; the committed seeds are only read.
echo "fuzz/run.sh: fuzzing for ${seconds} s"
status=0
"$out/text_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$out/artifacts/" \
  "$out/corpus" "$root/fuzz/corpus" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzz/run.sh: FINDING (exit $status); the input is in $out/artifacts/" >&2
  exit "$status"
fi
echo "fuzz/run.sh: no finding in ${seconds} s"
