#!/usr/bin/env bash
# Many small texts through a tagger whose start-up costs what a real one's does: the
# demo installation with a parameter file grown to LEXMORA_BENCH_PARAMETER_MB (default
# 20) by grow-parameter-file, which the demo tagger reads and indexes at every start.
# Prints that start-up against the small lexicon's, then lexmora-cli run --jobs 1 a text
# a call against --files-per-call FILES (all texts in one call), and checks that both
# give the same lists. Usage: bench/grouped_calls.sh [FILES] (default 40, about 1 KB
# each).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXMORA_BUILD_DIR:-$root/build}"
cli="$build/bin/lexmora-cli"
count="${1:-40}"
megabytes="${LEXMORA_BENCH_PARAMETER_MB:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp -r "$build/treetagger" "$work/tt"
"$build/bin/grow-parameter-file" "$build/treetagger/lib/german.par" "$work/tt/lib/german.par" "$megabytes"
mkdir -p "$work/corpus"
text=$(head -c 1024 "$root/demo/corpus/garten.txt")
for i in $(seq -w "$count"); do printf '%s\r\n' "$text" > "$work/corpus/text$i.txt"; done

seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
best3() { local b="" t; for _ in 1 2 3; do t=$(seconds "$@"); if [[ -z "$b" ]] || (( $(echo "$t < $b" | bc) )); then b=$t; fi; done; echo "$b"; }
start() { printf 'Katzen\n' | "$work/tt/bin/tree-tagger" "$1" -token -lemma -sgml; }
run() { "$cli" run -q "$work/corpus" "$work/out$1" --tagger "$work/tt/bin/tree-tagger" --jobs 1 --stamp S --files-per-call "$1"; }

small_s=$(best3 start "$build/treetagger/lib/german.par")
large_s=$(best3 start "$work/tt/lib/german.par")
one_s=$(seconds run 1)
group_s=$(seconds run "$count")
if diff -r -x lexmora-run.json "$work/out1" "$work/out$count" > /dev/null; then same=yes; else same=NO; fi
awk -v n="$count" -v mb="$megabytes" -v s="$small_s" -v l="$large_s" -v a="$one_s" -v g="$group_s" -v same="$same" 'BEGIN {
  printf "demo tagger start-up, one word:  %7.3f s with the %d MB parameter file, %7.3f s with the small one\n", l, mb, s
  printf "%d texts of about 1 KB, --jobs 1\n", n
  printf "%-34s %7.2f s  %7.1f ms/file\n", "a text a call (--files-per-call 1)", a, 1000 * a / n
  printf "%-34s %7.2f s  %7.1f ms/file\n", "--files-per-call " n, g, 1000 * g / n
  printf "a text a call / grouped:         %.1f  (goal >= 10)\n", a / g
  printf "same lists:                      %s\n", same
}'
