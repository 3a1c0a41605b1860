#!/usr/bin/env bash
# What reading each list beside its source costs: a run over one large UTF-8 text, tagged
# by a "tagger" that splits at blanks (awk, so that only lexmora-cli's own work counts;
# a word that ends in "." ends a sentence), recombined as text alone and as text and
# CoNLL-U (whose writer reads the list beside the source; the tagging step reads it so in
# both). Prints the peak resident memory for a 16 MB and a SIZE MB text (default 256)
# with CoNLL-U, and their ratio (goal: about 1, flat), and the time with CoNLL-U against
# the time without (what the CoNLL-U pass adds). Needs GNU time (/usr/bin/time).
# Usage: bench/alignment.sh [SIZE]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXMORA_BUILD_DIR:-$root/build}"
size="${1:-256}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# lexmora-cli reads the template beside itself: a copy of it, with one that splits.
mkdir -p "$work/bin"
cp "$build/bin/lexmora-cli" "$work/bin/"
printf '%s\n' "awk '{ for (i = 1; i <= NF; i++) print \$i \"\\t\" (\$i ~ /[.]\$/ ? \"\$.\" : \"NN\") \"\\t\" \$i }' %1 > %2" \
  > "$work/bin/batchvorl_g.cfg"

line='Die Katzen schliefen unter alten Weiden;  für Anna grüßt der Bäcker über die Straße.'
make_text() {  # MEGABYTES
  rm -rf "$work/corpus"
  mkdir "$work/corpus"
  yes "$line" | head -n $(( ($1 << 20) / (${#line} + 5) )) > "$work/corpus/text.txt" || true
}
measure() {  # FORMATS: prints "seconds peak-KB" of a run
  rm -rf "$work/out"
  /usr/bin/time -f '%e %M' -o "$work/time" "$work/bin/lexmora-cli" run -q "$work/corpus" "$work/out" --recombine \
    --format "$1" --tagger "$build/treetagger/bin/tree-tagger"
  cat "$work/time"
}

make_text 16
read -r _ small < <(measure text,conllu)
make_text "$size"
read -r plain _ < <(measure text)
read -r aligned large < <(measure text,conllu)
printf 'peak memory with CoNLL-U, 16 MB source:   %8d KB\n' "$small"
printf 'peak memory with CoNLL-U, %4d MB source: %8d KB\n' "$size" "$large"
printf 'ratio: %.2f   (goal: about 1, flat)\n' "$(echo "$large / $small" | bc -l)"
printf 'time over %d MB: text %.1f s, text and CoNLL-U %.1f s, ratio %.2f\n' "$size" "$plain" "$aligned" \
  "$(echo "$aligned / $plain" | bc -l)"
