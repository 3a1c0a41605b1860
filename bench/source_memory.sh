#!/usr/bin/env bash
# Memory of a run over one large source: a text that the Windows-1252 demo installation
# needs converted, tagged by a "tagger" that copies its input (so that only lexmora-cli's
# own memory counts) and recombined. Prints the peak resident memory for a 16 MB and for
# a SIZE MB text (default 1024; MB of the UTF-8 text, two or four times as many bytes in
# UTF-16 or UTF-32) and their ratio (goal: about 1, memory that stays flat whatever the
# source's size). ENCODING is utf-8 (default), utf-16 (little-endian, without a mark) or
# utf-32 (big-endian, with a mark). Needs GNU time (/usr/bin/time) and iconv.
# Usage: bench/source_memory.sh [SIZE [ENCODING]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXMORA_BUILD_DIR:-$root/build}"
tt="$build/treetagger"
size="${1:-1024}"
encoding="${2:-utf-8}"
case "$encoding" in
  utf-8 | utf-16 | utf-32) ;;
  *) echo "bench/source_memory.sh: ENCODING is utf-8, utf-16 or utf-32, not $encoding" >&2; exit 2 ;;
esac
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
  yes "$line" | head -n $(( ($1 << 20) / (${#line} + 5) )) > "$work/text.u8" || true
  case "$encoding" in
    utf-8) mv "$work/text.u8" "$work/corpus/text.txt" ;;
    utf-16) iconv -f UTF-8 -t UTF-16LE "$work/text.u8" > "$work/corpus/text.txt" ;;
    utf-32) { printf '\0\0\376\377'; iconv -f UTF-8 -t UTF-32BE "$work/text.u8"; } > "$work/corpus/text.txt" ;;
  esac
  rm -f "$work/text.u8"
  /usr/bin/time -f %M -o "$work/time" "$work/bin/lexmora-cli" run -q "$work/corpus" "$work/out" --recombine \
    --tagger "$tt/bin/tree-tagger"
  cat "$work/time"
}

small=$(peak_kb 16)
large=$(peak_kb "$size")
printf 'peak memory, 16 MB source (%s):   %8d KB\n' "$encoding" "$small"
printf 'peak memory, %4d MB source (%s): %8d KB\n' "$size" "$encoding" "$large"
printf 'ratio: %.2f   (goal: about 1, flat)\n' "$(echo "$large / $small" | bc -l)"
