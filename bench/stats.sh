#!/usr/bin/env bash
# Statistics of 400 real German texts (300 of fortunes-de, 100 man pages of manpages-de in
# a subfolder, as scripts/check-formats builds them), tagged by a recursive run of the
# demo installation, everything measured in this one run:
#   1. lexmora-cli stats --from-run over the run's lists: the plain count, and the one the
#      statistics page asks for (each text apart, the whole frequency list of lemmas);
#      time and peak memory, and the ratio to reading the lists (cat) and to the goal of
#      a second;
#   2. the engine alone (bench/stats_engine.cpp), as the page counts, for each kind of
#      frequency list.
# Needs a build (scripts/build) and the packages scripts/bootstrap installs.
# Each time is the best of LEXMORA_BENCH_RUNS runs (default 5).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${LEXMORA_BUILD_DIR:-$root/build}")"
cli="$build/bin/lexmora-cli"
cmake --build "$build" --target stats_engine > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

corpus="$work/corpus"
mkdir -p "$corpus/fortunes" "$corpus/man"
python3 - "$corpus/fortunes" <<'PY'
import glob, os, random, sys
texts = []
for path in sorted(glob.glob('/usr/share/games/fortunes/de/*')):
    if path.endswith('.dat') or os.path.islink(path) or os.path.isdir(path):
        continue
    texts += [t.strip('\n') for t in open(path, encoding='utf-8', errors='replace').read().split('\n%\n') if t.strip()]
random.seed(7)
random.shuffle(texts)
for i, text in enumerate(texts[:300]):
    open(os.path.join(sys.argv[1], 'f%04d.txt' % i), 'w', encoding='utf-8').write(text + '\n')
PY
for page in $(find /usr/share/man/de/man1 -name '*.1.gz' | sort | head -n 100); do
  MANWIDTH=80 man -l "$page" 2>/dev/null | col -b > "$corpus/man/$(basename "$page" .1.gz).txt" || true
done
"$cli" run -q "$corpus" "$work/out" --recursive --stamp S --tagger "$build/treetagger/bin/tree-tagger" 2> /dev/null
lists="$work/out/tagged_cl_S"
texts=$(find "$lists" -name '*.txt' | wc -l)
bytes=$(find "$lists" -name '*.txt' -print0 | xargs -0 cat | wc -c)
tokens=$("$cli" stats --format json --from-run "$lists" | python3 -c 'import json,sys; print(json.load(sys.stdin)["tokens"])')

# best NAME COMMAND...: the best time of a few runs; sets best_s (seconds) and peak_kb.
runs="${LEXMORA_BENCH_RUNS:-5}"
best() {
  local name="$1"; shift
  best_s=""; peak_kb=0
  for _ in $(seq "$runs"); do
    local start=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$work/$name.kb" "$@" > /dev/null
    local end=$EPOCHREALTIME
    local s; s=$(echo "$end - $start" | bc)
    if [[ -z "$best_s" ]] || (( $(echo "$s < $best_s" | bc) )); then best_s=$s; fi
    local kb; kb=$(tail -n 1 "$work/$name.kb")
    if (( kb > peak_kb )); then peak_kb=$kb; fi
  done
}

best cat sh -c "find '$lists' -name '*.txt' -print0 | xargs -0 cat"
cat_s=$best_s
printf '%s lists, %s tokens, %.1f MB\n' "$texts" "$tokens" "$(echo "$bytes / 1048576" | bc -l)"
printf '%-50s %6.3f s\n' 'reading them (cat):' "$cat_s"
report() {
  printf '%-50s %6.3f s  %5d MB peak  %5.1f x cat  %5.2f of the 1 s goal\n' "$1" "$best_s" $((peak_kb / 1024)) \
    "$(echo "$best_s / $cat_s" | bc -l)" "$best_s"
}
best plain "$cli" stats --format json --from-run "$lists"
report "stats --from-run:"
best page "$cli" stats --format json --by-text --freq lemma --top 0 --from-run "$lists"
report "stats --from-run --by-text --freq lemma --top 0:"
best folder "$cli" stats --format json --by-text --freq lemma --top 0 --recursive "$lists"
report "stats LISTS --recursive, the same:"
"$build/bin/stats_engine" "$lists"
