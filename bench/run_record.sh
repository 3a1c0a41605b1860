#!/usr/bin/env bash
# What recording a run costs: a run of FILES small texts (default 1000) through the demo
# installation, the share of its time spent counting lists and writing the manifest
# (goal: under 2 %), and --resume over the finished run (goal: under a second).
# Usage: bench/run_record.sh [FILES]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXMORA_BUILD_DIR:-$root/build}"
cli="$build/bin/lexmora-cli"
tt="$build/treetagger"
count="${1:-1000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/corpus"
text=$(head -c 1024 "$root/demo/corpus/garten.txt")
for i in $(seq -w "$count"); do printf '%s\r\n' "$text" > "$work/corpus/text$i.txt"; done
seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }

run_s=$(seconds "$cli" run -q "$work/corpus" "$work/out" --recombine --stamp B --tagger "$tt/bin/tree-tagger")
manifest_s=$(grep -o '"manifestSeconds": [0-9.e-]*' "$work/out/tagged_cl_B/lexmora-run.json" | awk '{print $2}')
resume_s=$(seconds "$cli" run -q "$work/corpus" "$work/out" --recombine --stamp B --resume --tagger "$tt/bin/tree-tagger")

printf 'run of %s files:            %6.2f s\n' "$count" "$run_s"
printf 'manifest share of the run: %6.2f %%   (goal: under 2 %%)\n' "$(echo "100 * $manifest_s / $run_s" | bc -l)"
printf 'resume of the finished run: %5.2f s   (goal: under 1 s)\n' "$resume_s"
