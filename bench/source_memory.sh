#!/usr/bin/env bash
# Memory of a run over one large source: a UTF-8 text that the Windows-1252 demo
# installation needs converted, tagged by a "tagger" that copies its input (so that only
# lexmora-cli's own memory counts) and recombined. Prints the peak resident memory for a
# 16 MB and for a SIZE MB text (default 1024) and their ratio (goal: about 1, memory that
# stays flat whatever the source's size). Needs GNU time (/usr/bin/time).
# Usage: bench/source_memory.sh [SIZE]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXMORA_BUILD_DIR:-$root/build}"
tt="$build/treetagger"
size="${1:-1024}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# lexmora-cli reads the template beside itself: a copy of it, with one that copies.
mkdir -p "$work/bin"
cp "$build/bin/lexmora-cli" "$work/bin/"
printf 'cat %%1 > %%2\n' > "$work/bin/batchvorl_g.cfg"

line='Die Katzen schliefen unter alten Weiden; für Anna grüßt der Bäcker über die Straße.'
peak_kb() {  # MEGABYTES: the peak resident memory of a run over a text of that size
  rm -rf "$work/corpus" "$work/out"
  mkdir "$work/corpus"
  # Whole lines only, so that no character is cut and the text stays valid UTF-8.
  yes "$line" | head -n $(( ($1 << 20) / (${#line} + 5) )) > "$work/corpus/text.txt" || true
  /usr/bin/time -f %M -o "$work/time" "$work/bin/lexmora-cli" run -q "$work/corpus" "$work/out" --recombine \
    --tagger "$tt/bin/tree-tagger"
  cat "$work/time"
}

small=$(peak_kb 16)
large=$(peak_kb "$size")
printf 'peak memory, 16 MB source:   %8d KB\n' "$small"
printf 'peak memory, %4d MB source: %8d KB\n' "$size" "$large"
printf 'ratio: %.2f   (goal: about 1, flat)\n' "$(echo "$large / $small" | bc -l)"
