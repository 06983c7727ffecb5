#!/bin/sh
# One kalvo run of kalvo_preprocess (defs.bzl): kalvo_run.sh KALVO SOURCE SYNONYMS OUTPUT
# NAME [KALVO_CHECK MARKED], the paths relative to the execution root, SYNONYMS empty
# for none and MARKED, where kalvo-check --line-markers writes, empty for no markers.
#
# kalvo reads NAME.kvx and kalvo.syn in its working folder and writes NAME.for beside the
# source, and keeps what it wrote when it stops. So each run gets a private folder with
# copies of both, and only a run that exits with status 0 has its file moved into place;
# a failed run shows the console (without the progress records) and leaves no output.
set -u
kalvo=$1 source=$2 synonyms=$3 output=$4 name=$5 check=${6:-} marked=${7:-}
top=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/kalvo.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cp "$source" "$work/$name.kvx" || exit 1
if [ -n "$synonyms" ]; then cp "$synonyms" "$work/kalvo.syn" || exit 1; fi
status=0
(cd "$work" && "$top/$kalvo" "$name") >"$work/console.txt" 2>&1 || status=$?
tr '\r' '\n' <"$work/console.txt" |
  sed -e '/^ *Reading line  *[0-9]*\.\.\.$/d' -e '/^ *$/d' >"$work/shown.txt"
if [ "$status" -ne 0 ]; then
  echo "kalvo $name failed (exit status $status) on $source:" >&2
  sed 's/^/  /' "$work/shown.txt" >&2
  exit "$status"
fi
# A rejected synonym definition does not stop the run, but it must not go unseen.
if grep -q '^ *Error in' "$work/shown.txt"; then
  echo "kalvo $name: a synonym definition was rejected:" >&2
  sed 's/^/  /' "$work/shown.txt" >&2
fi
if [ -n "$marked" ]; then
  mstatus=0
  (cd "$work" && "$top/$check" --line-markers "$name" --marker-path "$source") \
    >"$top/$marked" || mstatus=$?
  if [ "$mstatus" -ne 0 ]; then
    rm -f "$top/$marked"
    echo "kalvo-check --line-markers $name failed (exit status $mstatus) on $source" >&2
    exit "$mstatus"
  fi
fi
mv "$work/$name.for" "$output"
