#!/bin/sh
# The kalvo-check run of kalvo_check and kalvo_preprocess (defs.bzl):
# kalvo_check.sh KALVO_CHECK REPORT OPTION... -- SOURCE...
#
# One run over all sources with the synonym file named by its own path, so that each
# finding names the file the user edits and unused-synonym sees every use. The findings
# are shown (Bazel prints what a passing action writes, too) and kept as the report; a
# finding of severity error, or a failure of kalvo-check itself, fails the action.
set -u
check=$1 report=$2
shift 2
status=0
"$check" "$@" >"$report.part" || status=$?
cat "$report.part" >&2
if [ "$status" -eq 1 ] && grep -q '^[^ ]*:[0-9]*:[0-9]*: error: ' "$report.part"; then
  rm -f "$report.part"
  echo "kalvo-check found errors in the sources" >&2
  exit 1
fi
if [ "$status" -gt 1 ]; then
  rm -f "$report.part"
  echo "kalvo-check failed (exit status $status)" >&2
  exit "$status"
fi
mv "$report.part" "$report"
