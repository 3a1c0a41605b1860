#!/usr/bin/env bash
# The window's run controller (RunWindowCorpus, driven without a window by
# window-run-bench) against lexmora-cli run, with a demo installation whose parameter
# file is grown to a real one's size (LEXMORA_BENCH_PARAMETER_MB, default 20; the demo
# tagger reads and indexes all of it at every start). Prints, from one run:
# - GROUPED texts (default 1000, 1-3 KB each) with "Tag small texts together" against
#   `lexmora-cli run --files-per-call 1000` with the same jobs (goal: at most 1.2);
# - UNGROUPED texts (default 40) a text a call, jobs 2 against jobs 1 (goal: at most 0.6);
# and whether the window's lists and texts are the command line's.
# Usage: bench/window_run.sh [GROUPED] [UNGROUPED]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXMORA_BUILD_DIR:-$root/build}"
cli="$build/bin/lexmora-cli"
window="$build/bin/window-run-bench"
grouped="${1:-1000}"
ungrouped="${2:-40}"
megabytes="${LEXMORA_BENCH_PARAMETER_MB:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp -r "$build/treetagger" "$work/tt"
"$build/bin/grow-parameter-file" "$build/treetagger/lib/german.par" "$work/tt/lib/german.par" "$megabytes"
tagger="$work/tt/bin/tree-tagger"
# Texts of 1 to 3 KB cut from the sample corpus.
sample=$(cat "$root"/demo/corpus/*.txt | tr '\r\n' '  ')
make_texts() {  # FOLDER COUNT
  mkdir -p "$1"
  for i in $(seq -w "$2"); do
    local size=$((1024 + (10#$i * 977) % 2048))
    while [ "${#sample}" -lt "$size" ]; do sample="$sample $sample"; done
    printf '%s\r\n' "${sample:0:$size}" > "$1/text$i.txt"
  done
}
make_texts "$work/many" "$grouped"
make_texts "$work/few" "$ungrouped"
mkdir -p "$work/w-many" "$work/w-one" "$work/w-two"  # the window needs its target folder

seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
jobs=2
window_grouped=$(seconds "$window" "$work/many" "$work/w-many" "$tagger" "$jobs" 1)
cli_grouped=$(seconds "$cli" run -q "$work/many" "$work/c-many" --recombine --tagger "$tagger" --jobs "$jobs" --files-per-call 1000)
window_one=$(seconds "$window" "$work/few" "$work/w-one" "$tagger" 1 0)
window_two=$(seconds "$window" "$work/few" "$work/w-two" "$tagger" 2 0)
# The window's dated folders lie in SOURCE, the command line's in TARGET.
same=yes
for kind in cl plaintext; do
  diff -r -x lexmora-run.json -x '.lexmora*' "$work"/many/tagged_${kind}_* "$work"/c-many/tagged_${kind}_* > /dev/null || same=NO
done
awk -v g="$grouped" -v u="$ungrouped" -v mb="$megabytes" -v wg="$window_grouped" -v cg="$cli_grouped" \
    -v w1="$window_one" -v w2="$window_two" -v same="$same" -v jobs="$jobs" 'BEGIN {
  printf "demo installation with a %d MB parameter file\n", mb
  printf "%d texts of 1-3 KB, small texts together, jobs %d:\n", g, jobs
  printf "  window run controller %8.2f s\n  lexmora-cli run       %8.2f s   (--files-per-call 1000)\n", wg, cg
  printf "  window / command line: %.2f  (goal <= 1.2)\n", wg / cg
  printf "%d texts a text a call, window run controller:\n", u
  printf "  jobs 1 %8.2f s\n  jobs 2 %8.2f s\n", w1, w2
  printf "  jobs 2 / jobs 1:       %.2f  (goal <= 0.6)\n", w2 / w1
  printf "window lists and texts the command line'"'"'s: %s\n", same
}'
