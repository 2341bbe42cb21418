#!/bin/sh
# The program as a user installs it. `cmake --install` into a temporary prefix puts the program,
# its dictionaries, desktop entry, icon, MIME types and man page in place; the installed program
# validates a copy of the bundled sample with the dictionaries it ships and keeps its control
# numbers in the user's folder; moved to another prefix it works the same. The installation
# itself is never written to. Every run is a user without any settings and without a display.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -eu
cmake=$1
build=$2
source=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarnix-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
mkdir -p "$tmp/home" "$tmp/reg" "$tmp/work"
mkdir -m 700 "$tmp/run"

# Runs a program as the fresh user.
run() {
  env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" \
    XDG_STATE_HOME="$tmp/home/state" XDG_RUNTIME_DIR="$tmp/run" TARNIX_REGISTRY_DIR="$tmp/reg" \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$@"
}

# The state of every file below a folder.
listing() { (cd "$1" && find . -printf '%p %s %T@ %m\n' | sort); }

"$cmake" --install "$build" --prefix "$tmp/first" >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log"
  fail "cmake --install"
}

# The desktop files: in place, valid, and the entry's types defined by the MIME package.
p=$tmp/first
for f in bin/tarnix bin/tarnix-window share/tarnix/dictionaries/ansi4010.dct share/applications/tarnwell.desktop \
  share/icons/hicolor/scalable/apps/tarnwell.svg share/mime/packages/tarnwell.xml share/man/man1/tarnix.1; do
  [ -f "$p/$f" ] || fail "not installed: $f"
done
desktop-file-validate "$p/share/applications/tarnwell.desktop" || fail "desktop-file-validate"
xmllint --noout "$p/share/mime/packages/tarnwell.xml" "$p/share/icons/hicolor/scalable/apps/tarnwell.svg" ||
  fail "MIME package or icon is not well-formed"
grep -qx 'Icon=tarnwell' "$p/share/applications/tarnwell.desktop" || fail "the entry names no icon"
types=$(sed -n 's/^MimeType=//p' "$p/share/applications/tarnwell.desktop" | tr ';' ' ')
[ -n "$types" ] || fail "the entry names no MIME type"
for t in $types; do
  grep -q "<mime-type type=\"$t\">" "$p/share/mime/packages/tarnwell.xml" || fail "MIME type $t not defined"
done
LC_ALL=C MANWIDTH=80 man --warnings -l "$p/share/man/man1/tarnix.1" >"$tmp/man.txt" 2>"$tmp/man.err" || fail "man -l"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "man page warnings"; }
for job in 'tarnix FILE /VALIDATE' 'tarnix FILE /PRINT:HTML' 'tarnix FILE /PRINT:TEXT' 'tarnix FILE /PRINT:HEX' \
  '--version, -V'; do
  grep -qF -- "$job" "$tmp/man.txt" || fail "man page without: $job"
done
grep -q '^ *1 when the window' "$tmp/man.txt" || grep -q '; 1 when the window' "$tmp/man.txt" ||
  fail "man page without exit code 1"
# The version the man page gives is the program's own (Help > About shows the same).
version=$(run "$p/bin/tarnix" --version) || fail "--version"
[ "$version" = "tarnix (Corvane Tarnwell) $(sed -n 's/^\.TH TARNIX 1 "[^"]*" "Tarnwell \([^"]*\)".*/\1/p' \
  "$p/share/man/man1/tarnix.1")" ] || fail "--version says '$version', the man page another"

# The print helper goes under the program's own name, not as a generic bin/htmlprint.
[ -x "$p/bin/tarnix-htmlprint" ] || fail "not installed: bin/tarnix-htmlprint"
[ ! -e "$p/bin/htmlprint" ] || fail "a helper installed as bin/htmlprint"

# The install rebuilt the prefix's MIME and desktop databases: the desktop takes an .edi file
# for the program's, and finds EDI without a known extension by its first bytes.
content_type() {
  env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_DATA_HOME="$2" XDG_DATA_DIRS="$1:/usr/share" \
    gio info -a standard::content-type "$3" 2>/dev/null | sed -n 's/^ *standard::content-type: //p'
}
[ -f "$p/share/mime/mime.cache" ] || fail "the install built no MIME database"
grep -q '^application/x-edi-document=tarnwell.desktop' "$p/share/applications/mimeinfo.cache" ||
  fail "the install built no desktop database"
cp "$source/data/samples/sample.edi" "$tmp/work/order.edi"
printf 'ISA*00*          *00*          *ZZ*A*ZZ*B*261213*1030*U*00401*000000001*0*P*>~' >"$tmp/work/x12-order"
printf "UNA:+.? 'UNB+UNOA:1+A+B+261213:1030+1'" >"$tmp/work/edifact-order"
printf 'MSH|^~\\&|A|B\r' >"$tmp/work/hl7-message"
for c in order.edi:application/x-edi-document x12-order:application/edi-x12 edifact-order:application/edifact \
  hl7-message:application/edi-hl7; do
  f=${c%%:*}
  want=${c#*:}
  got=$(content_type "$p/share" "$tmp/home/none" "$tmp/work/$f")
  [ "$got" = "$want" ] || fail "gio info: $f is '$got', not $want"
done

# One installation at its place: validate a copy of the sample, acknowledge it, register.
check_prefix() {
  p=$1
  name=$(basename "$p")
  before=$(listing "$p")
  cp "$source/data/samples/sample.edi" "$tmp/work/$name.edi"
  rc=0
  (cd "$tmp/work" && run "$p/bin/tarnix" "$name.edi" /VALIDATE "/VERBOSE:$tmp/$name.log") 2>"$tmp/$name.err" || rc=$?
  [ "$rc" -eq 255 ] || { cat "$tmp/$name.err"; fail "$name: validation exit code $rc, not 255"; }
  grep -q "0002 - 'The trailer reports 7 segments but there are really 5.'" "$tmp/$name.log" ||
    { cat "$tmp/$name.log"; fail "$name: the sample's trailer error is not found"; }
  if grep -qi 'unsupported' "$tmp/$name.log" "$tmp/$name.err"; then
    cat "$tmp/$name.log"
    fail "$name: an unsupported version: no dictionaries found"
  fi
  sed 's/^[0-9-]* [0-9:]* - //' "$tmp/$name.log" >"$tmp/$name.lines"
  cmp -s "$tmp/$name.lines" "$tmp/$name.err" || fail "$name: standard error differs from the log"

  (cd "$p/bin" && run "$p/bin/tarnix" "$tmp/work/$name.edi" "/FA:$tmp/work/$name.ack") ||
    fail "$name: acknowledgement failed"
  grep -q '^ISA' "$tmp/work/$name.ack" || fail "$name: no acknowledgement written"

  [ ! -e "$tmp/home/data/applications/tarnwell.desktop" ] || fail "$name: a start wrote a desktop entry"
  [ "$before" = "$(listing "$p")" ] || fail "$name: the installation was written to"
}

check_prefix "$tmp/first"
mv "$tmp/first" "$tmp/second"
check_prefix "$tmp/second"
cmp -s "$tmp/first.lines" "$tmp/second.lines" || fail "the moved installation finds other things"
grep -q '^ENVELOPE=000000002$' "$tmp/home/data/tarnwell/controls.ini" ||
  fail "the control numbers are not in the user's folder"

# "tarnix /r" refreshes the user's copy, naming the program where it now is.
run "$tmp/second/bin/tarnix" /r || fail "/r"
grep -qx "Exec=\"$tmp/second/bin/tarnix\" %F" "$tmp/home/data/applications/tarnwell.desktop" ||
  fail "/r wrote no desktop entry for the moved program"
desktop-file-validate "$tmp/home/data/applications/tarnwell.desktop" || fail "the user's desktop entry"
# ... and rebuilt the user's databases: the desktop takes .edi for the program's without the
# installation's own.
got=$(content_type /nonexistent "$tmp/home/data" "$tmp/work/order.edi")
[ "$got" = application/x-edi-document ] || fail "after /r: gio info says '$got' for an .edi file"
grep -q '^application/x-edi-document=tarnwell.desktop' "$tmp/home/data/applications/mimeinfo.cache" ||
  fail "/r built no desktop database"
echo "installed, moved and run: $(wc -l <"$tmp/second.lines") findings each"
