#!/usr/bin/env bash
# Many small texts through a tagger whose start-up costs what a real one's does: the
# demo installation with a parameter file grown to LEXMORA_BENCH_PARAMETER_MB (default
# 20) by grow-parameter-file, which the demo tagger reads and indexes at every start.
#
# 1. That start-up against the small lexicon's, then lexmora-cli run --jobs 1 a text a
#    call against --files-per-call FILES (all texts in one call), and a check that both
#    give the same lists (FILES texts of about 1 KB; 0 leaves this part out).
# 2. For each count of TEXTS (texts of 1 to 3 KB, of fortunes-de where it is installed,
#    else of the demo corpus): one pipeline call of the template's commands over the
#    texts joined into one file, against lexmora-cli run with --files-per-call 1000 and
#    auto, each with --jobs 1 and --jobs 2. Goals: --jobs 2 at most 0.6 of the joined
#    call, and never slower than --jobs 1. No grouping can beat the start-up paid once
#    plus half the tagging, so the floor (s + t/2) / (s + t) is printed beside it.
# The machine's load is printed before and after: timings of a shared machine are noisy.
# Usage: bench/grouped_calls.sh [FILES [TEXTS...]] (default 40, then 1000 and 6000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXMORA_BUILD_DIR:-$root/build}"
cli="$build/bin/lexmora-cli"
count="${1:-40}"
shift || true
sets=("$@")
[[ ${#sets[@]} -gt 0 ]] || sets=(1000 6000)
megabytes="${LEXMORA_BENCH_PARAMETER_MB:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load (1, 5, 15 min): $(load), $(nproc) processors"
cp -r "$build/treetagger" "$work/tt"
"$build/bin/grow-parameter-file" "$build/treetagger/lib/german.par" "$work/tt/lib/german.par" "$megabytes"
tagger="$work/tt/bin/tree-tagger"

seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
best3() { local b="" t; for _ in 1 2 3; do t=$(seconds "$@"); if [[ -z "$b" ]] || (( $(echo "$t < $b" | bc) )); then b=$t; fi; done; echo "$b"; }
start() { printf 'Katzen\n' | "$work/tt/bin/tree-tagger" "$1" -token -lemma -sgml; }
small_s=$(best3 start "$build/treetagger/lib/german.par")
large_s=$(best3 start "$work/tt/lib/german.par")
printf "demo tagger start-up, one word:  %7.3f s with the %d MB parameter file, %7.3f s with the small one\n" \
  "$large_s" "$megabytes" "$small_s"

if (( count > 0 )); then
  mkdir -p "$work/corpus"
  text=$(head -c 1024 "$root/demo/corpus/garten.txt")
  for i in $(seq -w "$count"); do printf '%s\r\n' "$text" > "$work/corpus/text$i.txt"; done
  run() { "$cli" run -q "$work/corpus" "$work/out$1" --tagger "$tagger" --jobs 1 --stamp S --files-per-call "$1"; }
  one_s=$(seconds run 1)
  group_s=$(seconds run "$count")
  if diff -r -x lexmora-run.json "$work/out1" "$work/out$count" > /dev/null; then same=yes; else same=NO; fi
  awk -v n="$count" -v a="$one_s" -v g="$group_s" -v same="$same" 'BEGIN {
    printf "%d texts of about 1 KB, --jobs 1\n", n
    printf "  %-34s %7.2f s  %7.1f ms/file\n", "a text a call (--files-per-call 1)", a, 1000 * a / n
    printf "  %-34s %7.2f s  %7.1f ms/file\n", "--files-per-call " n, g, 1000 * g / n
    printf "  a text a call / grouped:         %.1f  (goal >= 10)\n", a / g
    printf "  same lists:                      %s\n", same
  }'
fi

# Texts of 1 to 3 KB cut at line ends from real German text, the same ones every time.
source_text="$work/source.txt"
if compgen -G "/usr/share/games/fortunes/de/*.u8" > /dev/null; then
  grep -hv '^%$' /usr/share/games/fortunes/de/*.u8 > "$source_text"
else
  for _ in $(seq 200); do cat "$root"/demo/corpus/*.txt; done > "$source_text"
fi
make_texts() {
  perl -e 'srand(7); my ($n, $folder, $file) = @ARGV; open(my $in, "<:raw", $file) or die;
    my @lines = <$in>; my $at = 0;
    for my $k (1 .. $n) {
      my $size = 1024 + int(rand(2049)); my $text = "";
      while (length($text) < $size) { $text .= $lines[$at++ % @lines]; }
      open(my $out, ">:raw", sprintf("%s/t%05d.txt", $folder, $k)) or die; print $out $text; close $out;
    }' "$1" "$2" "$source_text"
}
abbreviations="$work/tt/lib/german-abbreviations"
joined_call() { perl "$work/tt/cmd/tokenize.pl" -a "$abbreviations" "$1" | "$tagger" "$work/tt/lib/german.par" -token -lemma -sgml > "$2"; }

for texts in "${sets[@]}"; do
  folder="$work/texts$texts"
  mkdir -p "$folder"
  make_texts "$texts" "$folder"
  cat "$folder"/*.txt > "$work/joined.txt"
  bytes=$(stat -c %s "$work/joined.txt")
  joined=$(seconds joined_call "$work/joined.txt" "$work/joined.out")
  runs=()
  for per in 1000 auto; do
    for jobs in 1 2; do
      rm -rf "$work/out"
      runs+=("$(seconds "$cli" run -q "$folder" "$work/out" --tagger "$tagger" --jobs "$jobs" --stamp S --files-per-call "$per")")
    done
  done
  awk -v n="$texts" -v mb="$(echo "$bytes / 1048576" | bc -l)" -v j="$joined" -v s="$large_s" \
      -v a1="${runs[0]}" -v a2="${runs[1]}" -v b1="${runs[2]}" -v b2="${runs[3]}" 'BEGIN {
    t = j - s; if (t < 0) t = 0
    printf "%d texts of 1-3 KB (%.1f MB)\n", n, mb
    printf "  one pipeline call over them joined   %7.2f s  (start-up %.2f s + tagging %.2f s)\n", j, s, t
    printf "  %-36s %9s %9s %12s %12s\n", "lexmora-cli run", "--jobs 1", "--jobs 2", "2 / joined", "2 / 1"
    printf "  %-36s %8.2fs %8.2fs %12.2f %12.2f\n", "--files-per-call 1000", a1, a2, a2 / j, a2 / a1
    printf "  %-36s %8.2fs %8.2fs %12.2f %12.2f\n", "--files-per-call auto", b1, b2, b2 / j, b2 / b1
    printf "  goals: 2 / joined at most 0.6, 2 / 1 at most 1; the floor of 2 / joined: %.2f\n", (s + t / 2) / j
  }'
done
echo "load (1, 5, 15 min): $(load)"
