#!/bin/sh
# Writes a help2man include file for lexmora-cli: a section COMMANDS that holds each
# command's own --help as it prints it (the commands read from the "Subcommands:" list of
# each help, so a new command needs no change here), then the static sections of
# lexmora-cli.h2m beside this script.
#   help-sections.sh PROGRAM OUTPUT
set -eu
program="$1" output="$2"
here="$(cd "$(dirname "$0")" && pwd)"

# The help text as roff between .nf and .fi: backslashes and minus signs escaped (so that
# options copied from the page are typed as they are printed), and a line that starts
# with a dot or an apostrophe kept from being read as a request.
roff() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

# The commands a help lists under "Subcommands:", one a line.
commands() {
  awk '/^Subcommands:/ { inside = 1; next } inside && /^$/ { exit } inside && /^  [^ ]/ { print $1 }'
}

describe() {  # COMMAND WORDS...: a subsection for the command, then one for each of its commands
  help="$("$program" "$@" --help)"
  printf '.SS "lexmora\\-cli %s"\n.nf\n' "$(echo "$*" | roff)"
  printf '%s\n' "$help" | roff
  printf '.fi\n'
  for sub in $(printf '%s\n' "$help" | commands); do
    describe "$@" "$sub"
  done
}

{
  printf '[COMMANDS]\n'
  for command in $("$program" --help | commands); do
    describe "$command"
  done
  cat "$here/lexmora-cli.h2m"
} > "$output.new"
mv "$output.new" "$output"
