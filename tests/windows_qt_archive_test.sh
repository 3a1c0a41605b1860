#!/bin/sh
# Restoring the cache of Qt for Windows from an archive (scripts/windows-qt): which
# archives are taken, what the script says of the others, and that a refused or broken
# restore leaves no cache, half or whole. A small stand-in for Qt keeps it fast; the
# restore only ever asks (--installed), so a refused archive never starts the build.
#   windows_qt_archive_test.sh SCRIPT
set -eu
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A stand-in for Qt: the stamp and every file the window's build takes from it.
fake="$work/made/qt-6.4.2-mingw64"
for file in .lexmora-qt-complete lib/cmake/Qt6/Qt6Config.cmake lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake \
  lib/cmake/Qt6Test/Qt6TestConfig.cmake bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll \
  plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll; do
  mkdir -p "$(dirname "$fake/$file")"
  echo "$file" > "$fake/$file"
done
LEXMORA_WINDOWS_QT="$fake" "$script" --archive "$work/good.tar.xz" 2> /dev/null
(cd "$work" && sha256sum -c --quiet good.tar.xz.sha256) || { echo "FAIL: --archive wrote a hash that does not check"; exit 1; }

rehash() { (cd "$work" && sha256sum "$1") > "$work/$1.sha256"; }
cp "$work/good.tar.xz" "$work/wrong-hash.tar.xz"
# the first digit changed to one it is not, so the hash is wrong whatever the archive's is
case "$(cut -c1 "$work/good.tar.xz.sha256")" in 0) wrong=1 ;; *) wrong=0 ;; esac
sed "s/^./$wrong/" "$work/good.tar.xz.sha256" > "$work/wrong-hash.tar.xz.sha256"
head -c 300 "$work/good.tar.xz" > "$work/truncated.tar.xz" && rehash truncated.tar.xz
rm "$fake/.lexmora-qt-complete"
LEXMORA_WINDOWS_QT="$fake" "$script" --archive "$work/unused.tar.xz" 2> /dev/null && { echo "FAIL: packed a cache without its stamp"; exit 1; }
tar -C "$work/made" -cJf "$work/no-stamp.tar.xz" qt-6.4.2-mingw64 && rehash no-stamp.tar.xz
# stamped, but without a file the window's packages take
mkdir "$work/partial" && cp -r "$fake" "$work/partial/" && echo stamp > "$work/partial/qt-6.4.2-mingw64/.lexmora-qt-complete"
rm "$work/partial/qt-6.4.2-mingw64/plugins/platforms/qwindows.dll"
tar -C "$work/partial" -cJf "$work/no-plugin.tar.xz" qt-6.4.2-mingw64 && rehash no-plugin.tar.xz
cp "$work/good.tar.xz" "$work/no-hash.tar.xz"

failures=0
# case | archive | what the script must say | whether the cache is there afterwards
while IFS='|' read -r name archive said cached; do
  cache="$work/$name/lexmora/qt-6.4.2-mingw64"
  if [ "$name" = present ]; then mkdir -p "$cache" && echo mine > "$cache/.lexmora-qt-complete"; fi
  if [ "$name" = unstamped ]; then mkdir -p "$cache/bin" && echo mine > "$cache/bin/Qt6Core.dll"; fi
  printed="$(LEXMORA_WINDOWS_QT="$cache" "$script" --installed --from-archive "$work/$archive" 2>&1)" || {
    echo "FAIL $name: exit $?"; failures=$((failures + 1)); continue; }
  case "$printed" in
    *"$said"*) ;;
    *) echo "FAIL $name: said \"$printed\", not \"$said\""; failures=$((failures + 1)) ;;
  esac
  there=no; [ -f "$cache/.lexmora-qt-complete" ] && there=yes
  [ "$there" = "$cached" ] || { echo "FAIL $name: cache there: $there"; failures=$((failures + 1)); }
  leftover="$(ls -A "$work/$name/lexmora" 2>/dev/null | grep -v '^qt-6.4.2-mingw64$' || true)"
  [ -z "$leftover" ] || { echo "FAIL $name: left $leftover"; failures=$((failures + 1)); }
done <<TABLE
good|good.tar.xz|restored Qt for Windows into|yes
wrong-hash|wrong-hash.tar.xz|but $work/wrong-hash.tar.xz.sha256 says $wrong|no
truncated|truncated.tar.xz|damaged, it cannot be unpacked|no
no-stamp|no-stamp.tar.xz|holds no .lexmora-qt-complete; not restored|no
no-plugin|no-plugin.tar.xz|holds no plugins/platforms/qwindows.dll; not restored|no
no-hash|no-hash.tar.xz|no $work/no-hash.tar.xz.sha256 beside it|no
no-archive|missing.tar.xz|no such archive|no
unstamped|good.tar.xz|holds files but no whole Qt (no stamp)|no
present|wrong-hash.tar.xz|$work/present/lexmora/qt-6.4.2-mingw64|yes
TABLE
grep -qx mine "$work/present/lexmora/qt-6.4.2-mingw64/.lexmora-qt-complete" || { echo "FAIL present: replaced"; failures=$((failures + 1)); }
grep -qx mine "$work/unstamped/lexmora/qt-6.4.2-mingw64/bin/Qt6Core.dll" || { echo "FAIL unstamped: replaced"; failures=$((failures + 1)); }
cmp -s "$work/good/lexmora/qt-6.4.2-mingw64/bin/Qt6Core.dll" "$fake/bin/Qt6Core.dll" || { echo "FAIL good: not the archive's files"; failures=$((failures + 1)); }
[ "$failures" = 0 ] && echo "all archive cases passed"
exit "$failures"
