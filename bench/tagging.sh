#!/usr/bin/env bash
# Tagging through the demo installation: lexmora-cli run --jobs 1 against a plain shell
# loop running the same commands, and --jobs 2 against two such loops side by side, each
# over half the texts. Each time is the best of LEXMORA_BENCH_RUNS interleaved rounds
# (default 3: a busy machine shows in single runs). Usage: bench/tagging.sh [FILES]
# (default 1000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXMORA_BUILD_DIR:-$root/build}"
cli="$build/bin/lexmora-cli"
tt="$build/treetagger"
count="${1:-1000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# About 1 KB of German text a file.
mkdir -p "$work/corpus" "$work/loop"
text=$(head -c 1024 "$root/demo/corpus/garten.txt")
for i in $(seq -w "$count"); do printf '%s\r\n' "$text" > "$work/corpus/text$i.txt"; done

seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }

loop() {  # [STEP OFFSET]: every STEP-th text from OFFSET
  local step="${1:-1}" offset="${2:-0}" i=0
  for f in "$work"/corpus/*.txt; do
    (( i++ % step == offset )) || continue
    perl "$tt/cmd/tokenize.pl" -a "$tt/lib/german-abbreviations" "$f" |
      "$tt/bin/tree-tagger" "$tt/lib/german.par" -token -lemma -sgml > "$work/loop/${f##*/}" 2>/dev/null
  done
}
# The same pipeline handed to /bin/sh per file, as the batch layer hands each line.
shloop() {  # [STEP OFFSET]: every STEP-th text from OFFSET
  local step="${1:-1}" offset="${2:-0}" i=0
  for f in "$work"/corpus/*.txt; do
    (( i++ % step == offset )) || continue
    sh -c 'perl "$1/cmd/tokenize.pl" -a "$1/lib/german-abbreviations" "$2" |
      "$1/bin/tree-tagger" "$1/lib/german.par" -token -lemma -sgml > "$3"' sh "$tt" "$f" \
      "$work/loop/${f##*/}" 2>/dev/null
  done
}
run() { rm -rf "$work"/corpus/tagged_cl_*; "$cli" run "$work/corpus" "$work/corpus" --tagger "$tt/bin/tree-tagger" --jobs "$1"; }

halves() { loop 2 0 & loop 2 1; wait; }
best() { if [[ -z "$1" ]] || awk -v a="$2" -v b="$1" 'BEGIN { exit !(a < b) }'; then echo "$2"; else echo "$1"; fi; }
loop_s=""; sh_s=""; halves_s=""; one_s=""; two_s=""
for _ in $(seq "${LEXMORA_BENCH_RUNS:-3}"); do
  loop_s=$(best "$loop_s" "$(seconds loop)")
  sh_s=$(best "$sh_s" "$(seconds shloop)")
  halves_s=$(best "$halves_s" "$(seconds halves)")
  one_s=$(best "$one_s" "$(seconds run 1)")
  two_s=$(best "$two_s" "$(seconds run 2)")
done
awk -v n="$count" -v l="$loop_s" -v s="$sh_s" -v h="$halves_s" -v a="$one_s" -v b="$two_s" 'BEGIN {
  printf "%d texts of about 1 KB\n", n
  printf "%-38s %7.2f s  %6.2f ms/file\n", "shell loop, same commands", l, 1000 * l / n
  printf "%-38s %7.2f s  %6.2f ms/file\n", "shell loop, each line via sh -c", s, 1000 * s / n
  printf "%-38s %7.2f s  %6.2f ms/file\n", "two shell loops side by side", h, 1000 * h / n
  printf "%-38s %7.2f s  %6.2f ms/file\n", "lexmora-cli run --jobs 1", a, 1000 * a / n
  printf "%-38s %7.2f s  %6.2f ms/file\n", "lexmora-cli run --jobs 2", b, 1000 * b / n
  printf "--jobs 1 / shell loop:           %.3f  (goal <= 1.05)\n", a / l
  printf "--jobs 1 / sh -c loop:           %.3f\n", a / s
  printf "--jobs 2 / two loops side by side: %.3f  (goal <= 1.05)\n", b / h
  printf "--jobs 2 / --jobs 1:             %.3f\n", b / a
}'
