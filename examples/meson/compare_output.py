#!/usr/bin/env python3
"""compare_output.py PROGRAM EXPECTED: runs PROGRAM and compares what it prints."""
import subprocess
import sys

printed = subprocess.run([sys.argv[1]], stdout=subprocess.PIPE, check=True).stdout
with open(sys.argv[2], "rb") as expected_file:
    expected = expected_file.read()
if printed != expected:
    sys.stderr.write("printed:\n%s\nexpected:\n%s\n" % (printed.decode(), expected.decode()))
    sys.exit(1)
