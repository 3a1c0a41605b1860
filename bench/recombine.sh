#!/usr/bin/env bash
# Recombination against `wc -l`, everything measured in this one run:
#   1. a generated list of SIZE_MB (default 300): `wc -l`, lexmora-cli recombine on all
#      cores and on one, the realistic table against the default one, peak memory;
#   2. 2,000 lists of 5 KB: time per list;
#   3. one line of 200 MB: time and peak memory.
# Usage: bench/recombine.sh [SIZE_MB]
# LEXMORA_BASELINE_CLI=path/to/an/older/lexmora-cli adds that program's figures for the
# large list and the small ones, and the ratios against it (one core against one core).
# The files are made on tmpfs (/dev/shm) when there is one, so that the figures are the
# program's and not the disk's write-back; LEXMORA_BENCH_DIR chooses another folder.
# Each time is the best of LEXMORA_BENCH_RUNS runs (default 5: a busy machine shows in
# single runs); the goals are printed beside the figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${LEXMORA_BUILD_DIR:-$root/build}/bin/lexmora-cli"
baseline="${LEXMORA_BASELINE_CLI:-}"
size_mb="${1:-300}"
base_dir="${LEXMORA_BENCH_DIR:-}"
if [[ -z "$base_dir" && -d /dev/shm && -w /dev/shm ]]; then base_dir=/dev/shm; fi
work="$(mktemp -d "${base_dir:-${TMPDIR:-/tmp}}/lexmora-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
one_core=()
if command -v taskset > /dev/null; then one_core=(taskset -c 0); fi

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

# The realistic table: half the tags to lemma_POS, six left out.
tags=('$(' '$,' '$.' ADJA ADJD ADV APPO APPR APPRART APZR ART CARD FM ITJ KOKOM KON KOUI KOUS NE NN PAV PDAT
      PDS PIAT PIDAT PIS PPER PPOSAT PPOSS PRELAT PRELS PRF PTKA PTKANT PTKNEG PTKVZ PTKZU PWAT PWAV PWS TRUNC
      VAFIN VAIMP VAINF VAPP VMFIN VMINF VMPP VVFIN VVIMP VVINF VVIZU VVPP XY)
realistic=()
for i in "${!tags[@]}"; do
  if (( i % 2 == 1 )); then realistic+=(--set "${tags[$i]}=lemma_POS"); fi
done
for tag in '$(' ITJ FM TRUNC XY PTKANT; do realistic+=(--uncheck "$tag"); done

# best NAME COMMAND...: runs the command a few times; sets best_s (seconds) and peak_kb.
runs="${LEXMORA_BENCH_RUNS:-5}"
best() {
  local name="$1"; shift
  best_s=""; peak_kb=0
  for _ in $(seq "$runs"); do
    rm -rf "$work/out"; mkdir -p "$work/out"
    local start=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$work/$name.kb" "$@" > /dev/null
    local end=$EPOCHREALTIME
    local s; s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [[ -z "$best_s" ]] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; fi
    local kb; kb=$(tail -n 1 "$work/$name.kb")
    if (( kb > peak_kb )); then peak_kb=$kb; fi
  done
}
row() {  # label seconds kb
  awk -v l="$1" -v s="$2" -v k="$3" -v b="$bytes" \
    'BEGIN { printf "  %-36s %8.3f s %7.0f MB/s  peak %6.1f MB\n", l, s, b / 1e6 / s, k / 1024 }'
}

echo "work folder: $work"
printf "1. a tagged list of %.0f MB\n" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
best wc wc -l "$work/list.txt"; wc_s=$best_s; row "wc -l" "$wc_s" "$peak_kb"
best all "$cli" recombine -q -o "$work/out" "$work/list.txt"; all_s=$best_s; all_kb=$peak_kb
row "recombine, all cores" "$all_s" "$all_kb"
best one "${one_core[@]}" "$cli" recombine -q -o "$work/out" "$work/list.txt"; one_s=$best_s
row "recombine, one core" "$one_s" "$peak_kb"
best real "$cli" recombine -q -o "$work/out" "${realistic[@]}" "$work/list.txt"; real_s=$best_s; real_kb=$peak_kb
row "recombine, realistic table" "$real_s" "$real_kb"
if [[ -n "$baseline" ]]; then
  best base_all "$baseline" recombine -q -o "$work/out" "$work/list.txt"; base_all_s=$best_s
  row "baseline, all cores" "$base_all_s" "$peak_kb"
  best base_one "${one_core[@]}" "$baseline" recombine -q -o "$work/out" "$work/list.txt"; base_one_s=$best_s
  row "baseline, one core" "$base_one_s" "$peak_kb"
fi
awk -v w="$wc_s" -v a="$all_s" -v r="$real_s" -v k="$all_kb" -v rk="$real_kb" 'BEGIN {
  printf "  throughput against wc -l, all cores:  %.2f  (goal >= 0.33)\n", w / a
  printf "  realistic table against default:      %.2f  (goal <= 1.3)\n", r / a
  printf "  peak memory:                          %.1f MB  (goal < 64 MB)\n", (k > rk ? k : rk) / 1024
}'
if [[ -n "$baseline" ]]; then
  awk -v o="$one_s" -v bo="$base_one_s" -v a="$all_s" -v ba="$base_all_s" 'BEGIN {
    printf "  one core against the baseline:        %.2f  (goal >= 2.5)\n", bo / o
    printf "  all cores against the baseline:       %.2f\n", ba / a
  }'
fi

echo "2. 2,000 lists of 5 KB"
mkdir -p "$work/small"
perl -e '
  my ($block, $folder) = @ARGV;
  open(my $in, "<", $block) or die; local $/; my $text = <$in>;
  for my $i (1 .. 2000) {
    my $start = index($text, "\n", ($i * 4999) % (length($text) - 10000)) + 1;
    my $end = index($text, "\n", $start + 5000 - 40) + 1;
    open(my $out, ">", "$folder/list$i.txt") or die;
    print $out substr($text, $start, $end - $start);
  }' "$work/block" "$work/small"
small=("$work"/small/list*.txt)
best many "$cli" recombine -q -o "$work/out" "${small[@]}"; many_s=$best_s
awk -v s="$many_s" 'BEGIN { printf "  recombine: %.1f us a list  (goal < 25 us)\n", s / 2000 * 1e6 }'
if [[ -n "$baseline" ]]; then
  best base_many "$baseline" recombine -q -o "$work/out" "${small[@]}"; base_many_s=$best_s
  awk -v s="$base_many_s" -v n="$many_s" 'BEGIN { printf "  baseline:  %.1f us a list  (%.1f times as long)\n", s / 2000 * 1e6, s / n }'
fi
rm -rf "$work/small" "$work/list.txt"

echo "3. one line of 200 MB (a token, a tag, a lemma with a \"|\" every ten bytes)"
perl -e 'print "Wort\tNN\t"; my $part = "abcdefghi|" x 100_000; print $part for 1 .. 200; print "\n"' > "$work/line.txt"
best line "$cli" recombine -q -o "$work/out" "$work/line.txt"
awk -v s="$best_s" -v k="$peak_kb" 'BEGIN { printf "  recombine: %.2f s, peak %.1f MB  (goal < 1 s)\n", s, k / 1024 }'
