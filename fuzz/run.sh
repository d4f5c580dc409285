#!/usr/bin/env bash
# Builds the fuzzers (licence text, GIF pictures, the pack's SHA256SUMS, the install record and journal) with clang++ into build/fuzz/ and runs each for a bounded time.
# Usage: fuzz/run.sh [seconds per target]   (default 30). Exits non-zero on a finding.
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

# Each target: its name, its sources, its seeds in fuzz/corpus/<seeds>.
fuzz_one() {
  local name="$1" seeds="$2"
  shift 2
  mkdir -p "$out/corpus/$seeds" "$out/artifacts"
  echo "fuzz/run.sh: building $out/$name with $cxx"
  "$cxx" -std=c++20 -g -O1 -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root" "$root/fuzz/$name.cpp" "$@" -o "$out/$name"
  # New inputs go to the build folder; the committed seeds are only read.
  echo "fuzz/run.sh: fuzzing $name for ${seconds} s"
  local status=0
  "$out/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$name-" \
    "$out/corpus/$seeds" "$root/fuzz/corpus/$seeds" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz/run.sh: FINDING in $name (exit $status); the input is in $out/artifacts/" >&2
    exit "$status"
  fi
}

fuzz_one text_fuzz text "$root/core/files/Text.cpp"
fuzz_one gif_fuzz gif "$root/core/pictures/Gif.cpp"
fuzz_one sums_fuzz sums "$root/install/Sums.cpp" "$root/core/files/Text.cpp" "$root/core/files/Sha256.cpp" \
  "$root/core/files/Sha256Libcrypto.cpp" -lcrypto
fuzz_one record_fuzz record "$root/install/Record.cpp" "$root/install/Problem.cpp" "$root/core/files/Text.cpp" "$root/core/files/Sha256.cpp" \
  "$root/core/files/Sha256Libcrypto.cpp" -lcrypto
echo "fuzz/run.sh: no finding in ${seconds} s per target"
