#!/bin/sh
# The Debian packages, unpacked as dpkg would install it, runs the demo corpus for a
# normal user: programs in usr/bin, the template found in usr/share/lexmora, settings
# in the user's own folder. As root the commands run as "nobody".
#   installed_package_test.sh BUILD_DIR DEMO_TAGGER_ROOT DEMO_CORPUS
set -eu
build="$1" tagger_root="$2" corpus="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

(cd "$build" && cpack -G DEB -B "$work/package" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
for package in "$work"/package/*.deb; do dpkg-deb -x "$package" "$work/root"; done
cp -r "$tagger_root" "$work/treetagger"
cp -r "$corpus" "$work/corpus"
mkdir "$work/home"
chmod -R a+rX "$work/root" "$work/treetagger" "$work/corpus"
chmod a+rwx "$work/home"

as_user() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u nobody -- env HOME="$work/home" XDG_CONFIG_HOME= TMPDIR="$work/home" "$@"
  else
    env HOME="$work/home" XDG_CONFIG_HOME= TMPDIR="$work/home" "$@"
  fi
}
cli="$work/root/usr/bin/lexmora-cli"
as_user "$cli" --version
as_user "$cli" settings set-tagger "$work/treetagger/bin/tree-tagger" > /dev/null
test -f "$work/home/.config/lexmora/settings.dat"
as_user "$cli" run -q "$work/corpus" "$work/home/out" --recombine
texts=$(ls "$work"/home/out/tagged_plaintext_*/tf_*.txt | wc -l)
test "$texts" -eq "$(ls "$work"/corpus/*.txt | wc -l)"
grep -q " die Katze schlafen" "$work"/home/out/tagged_plaintext_*/tf_garten.txt
echo "package runs the demo corpus: $texts texts"
