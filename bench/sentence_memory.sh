#!/usr/bin/env bash
# Memory of the corpus formats over texts without a sentence's end: a source of one line
# of words and no full stop, tagged by a "tagger" that tags each word NN (so that only
# lexmora-cli's own memory counts) and written as text, vertical text and CoNLL-U; and
# convert of such a list. Prints the peak resident memory of each for a SMALL MB and a
# LARGE MB input (defaults 50 and 200) and their ratio (goal: about 1, memory that
# stays flat however long a sentence runs). Needs GNU time (/usr/bin/time).
# Usage: bench/sentence_memory.sh [SMALL [LARGE]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXMORA_BUILD_DIR:-$root/build}"
tt="$build/treetagger"
small="${1:-50}"
large="${2:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# lexmora-cli reads the template beside itself: a copy of it, with one that tags.
mkdir -p "$work/bin"
cp "$build/bin/lexmora-cli" "$work/bin/"
printf 'tr -s %s %s < %%1 | awk %s > %%2\n' "' '" "'\\n'" "'{ print \$0 \"\\tNN\\t\" \$0 }'" > "$work/bin/batchvorl_g.cfg"

words='Katzen schliefen unter alten Weiden und grüßten den Bäcker über die Straße hinweg '
make_source() {  # MEGABYTES: one line of that many megabytes, no full stop in it
  local repeat=$(( ($1 << 20) / ${#words} ))
  mkdir -p "$work/corpus"
  yes "$words" | head -n "$repeat" | tr -d '\n' > "$work/corpus/text.txt" || true
  printf '\n' >> "$work/corpus/text.txt"
}
peak_run() {  # the peak of a run writing every format
  rm -rf "$work/out"
  /usr/bin/time -f %M -o "$work/time" "$work/bin/lexmora-cli" run -q "$work/corpus" "$work/out" --recombine \
    --format text,vrt,conllu --stamp S --tagger "$tt/bin/tree-tagger"
  cat "$work/time"
}
peak_convert() {  # the peak of convert of the run's list
  rm -rf "$work/converted"
  /usr/bin/time -f %M -o "$work/time" "$work/bin/lexmora-cli" convert -q --format vrt,conllu -o "$work/converted" \
    "$work/out/tagged_cl_S/text.txt"
  cat "$work/time"
}

make_source "$small"
run_small=$(peak_run)
convert_small=$(peak_convert)
test "$(grep -c '^# sent_id' "$work/out/tagged_conllu_S/text.conllu")" -gt 1  # ended by the bound, not held whole
make_source "$large"
run_large=$(peak_run)
convert_large=$(peak_convert)
printf 'run (text, vrt, conllu), %4d MB line without a sentence end: %8d KB\n' "$small" "$run_small"
printf 'run (text, vrt, conllu), %4d MB line without a sentence end: %8d KB\n' "$large" "$run_large"
printf 'ratio: %.2f   (goal: about 1, flat)\n' "$(echo "$run_large / $run_small" | bc -l)"
printf 'convert (vrt, conllu),   %4d MB list without a sentence end: %8d KB\n' "$small" "$convert_small"
printf 'convert (vrt, conllu),   %4d MB list without a sentence end: %8d KB\n' "$large" "$convert_large"
printf 'ratio: %.2f   (goal: about 1, flat)\n' "$(echo "$convert_large / $convert_small" | bc -l)"
