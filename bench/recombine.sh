#!/usr/bin/env bash
# Recombination throughput against `wc -l` on one generated tagged list, and the
# peak resident memory of each. Usage: bench/recombine.sh [SIZE_MB] (default 200).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${LEXMORA_BUILD_DIR:-$root/build}/bin/lexmora-cli"
size_mb="${1:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A block of about 1 MB from the sample lists with some variety, repeated.
perl -e '
  my @lines = map { chomp; s/\r$//; $_ } grep { /\t/ } map { `cat $_` } @ARGV;
  my $block = "";
  my $i = 0;
  while (length($block) < 1_000_000) {
    my $l = $lines[$i++ % @lines];
    $l =~ s/^([^\t]*)/$1 . ($i % 7 ? "" : $i % 100)/e;
    $block .= "$l\r\n";
  }
  print $block;' "$root"/demo/tagged/*.txt > "$work/block"
for _ in $(seq "$size_mb"); do cat "$work/block"; done > "$work/list.txt"
bytes=$(stat -c %s "$work/list.txt")
cat "$work/list.txt" > /dev/null  # into the page cache

measure() {  # name, command...: prints seconds and peak KB
  local name="$1"; shift
  /usr/bin/time -f "%e %M" -o "$work/$name.time" "$@" > /dev/null
  cat "$work/$name.time"
}
read -r wc_s wc_kb < <(measure wc wc -l "$work/list.txt")
read -r lx_s lx_kb < <(measure lexmora "$cli" recombine -o "$work/out" "$work/list.txt")

awk -v b="$bytes" -v ws="$wc_s" -v wk="$wc_kb" -v ls="$lx_s" -v lk="$lx_kb" 'BEGIN {
  mb = b / 1e6
  printf "input: %.0f MB tagged list\n", mb
  printf "%-22s %8.2f s %9.0f MB/s  peak %6.1f MB\n", "wc -l", ws, mb / (ws > 0 ? ws : 0.01), wk / 1024
  printf "%-22s %8.2f s %9.0f MB/s  peak %6.1f MB\n", "lexmora-cli recombine", ls, mb / (ls > 0 ? ls : 0.01), lk / 1024
  printf "throughput ratio (lexmora / wc): %.2f  (goal >= 0.33)\n", (ws > 0 ? ws : 0.01) / (ls > 0 ? ls : 0.01)
}'
