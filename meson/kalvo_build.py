#!/usr/bin/env python3
"""Runs kalvo and kalvo-check for a Meson build (or any other that runs a command).

  kalvo_build.py run --kalvo KALVO [--synonyms FILE] [--depfile FILE]
                 [--line-markers --kalvo-check KALVO_CHECK [--marker-path PATH]]
                 SOURCE OUTPUT
      kalvo's .for text of SOURCE into OUTPUT; with --line-markers kalvo-check's text
      with line markers instead, once kalvo has succeeded.
  kalvo_build.py check --kalvo-check KALVO_CHECK [--synonyms FILE] --stamp FILE
                 [--depfile FILE] [OPTION...] -- SOURCE...
      One kalvo-check run over all sources with the OPTIONs (say -Wall) and those of the
      .kalvo-checkrc that holds for them; the findings are shown as compiler warnings,
      and a finding of severity error fails. The depfile names the sources, the synonym
      file, kalvo-check and the .kalvo-checkrc files.

kalvo reads NAME.kvx and kalvo.syn in its working folder, writes NAME.for beside the
source and keeps what it wrote when it stops. So each run gets a private folder with
copies of both (the synonym file as kalvo.syn, whatever its own name), and only a run
that exits with status 0 has its file moved into place: a failed run shows kalvo's
console and leaves no output that a later build could take as up to date.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The build reads kalvo-check's report one line a finding. (--synonyms is this script's
# own option, the file that kalvo's runs read too.)
REFUSED_CHECK_OPTIONS = ("--format", "--translate", "--line-markers", "--help", "--version",
                         "--write-baseline", "--sarif-base")


def fail(message):
    sys.stderr.write("kalvo_build.py: %s\n" % message)
    sys.exit(1)


def base_name(source):
    # kalvo takes the name up to its first ".kvx" and adds ".kvx".
    name = os.path.basename(source)
    stem, extension = os.path.splitext(name)
    if ".kvx" in stem:
        fail("%s: a name holding .kvx before its end cannot be preprocessed under its "
             "own name" % source)
    return stem if extension else name


def shown_console(raw):
    """The console as a log shows it: a record a line, without the progress records that
    the console rewrites in place with CR, and without blank lines."""
    text = raw.decode("latin-1").replace("\r", "\n")
    lines = [line for line in text.split("\n")
             if line.strip() and not re.fullmatch(r" *Reading line +[0-9]+\.\.\.", line)]
    return "".join("  %s\n" % line for line in lines)


def write_depfile(path, output, inputs):
    def escaped(name):
        return name.replace("\\", "/").replace(" ", "\\ ").replace("$", "$$")
    with open(path, "w", encoding="utf-8") as depfile:
        depfile.write("%s: %s\n" % (escaped(output), " ".join(escaped(i) for i in inputs)))


def rc_file(source):
    """The .kalvo-checkrc that kalvo-check reads for source: the first one in the source's
    folder or above it, up to the folder that holds .git; None when there is none."""
    folder = os.path.dirname(os.path.realpath(source))
    while True:
        rc = os.path.join(folder, ".kalvo-checkrc")
        if os.path.isfile(rc):
            return rc
        parent = os.path.dirname(folder)
        if os.path.exists(os.path.join(folder, ".git")) or parent == folder:
            return None
        folder = parent


def move_into_place(source, target):
    try:
        os.replace(source, target)
    except OSError:
        # Another file system: copy under a temporary name, then rename there.
        shutil.copyfile(source, target + ".part")
        os.replace(target + ".part", target)


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def run(args):
    if args.line_markers and not args.kalvo_check:
        fail("--line-markers needs --kalvo-check")
    name = base_name(args.source)
    output = os.path.abspath(args.output)
    remove(output)
    inputs = [args.source, args.kalvo] + ([args.synonyms] if args.synonyms else [])
    if args.line_markers:
        inputs.append(args.kalvo_check)
    if args.depfile:
        write_depfile(args.depfile, args.output, inputs)
    parent = os.path.dirname(output)
    os.makedirs(parent, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix=name + ".kalvo.", dir=parent) as work:
        shutil.copyfile(args.source, os.path.join(work, name + ".kvx"))
        if args.synonyms:
            shutil.copyfile(args.synonyms, os.path.join(work, "kalvo.syn"))
        kalvo = subprocess.run([os.path.abspath(args.kalvo), name], cwd=work,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        console = shown_console(kalvo.stdout)
        if kalvo.returncode != 0:
            sys.stderr.write("kalvo %s failed (exit status %d) on %s:\n%s"
                             % (name, kalvo.returncode, args.source, console))
            sys.exit(1)
        # A rejected synonym definition does not stop the run, but it must not go unseen.
        if re.search(r"^ *Error in", console, re.M):
            sys.stderr.write("kalvo %s: warning: a synonym definition was rejected:\n%s"
                             % (name, console))
        text = os.path.join(work, name + ".for")
        if args.line_markers:
            marker_path = args.marker_path or os.path.abspath(args.source)
            marked = os.path.join(work, name + ".marked.for")
            with open(marked, "wb") as out:
                markers = subprocess.run(
                    [os.path.abspath(args.kalvo_check), "--line-markers", name,
                     "--marker-path", marker_path], cwd=work, stdout=out)
            if markers.returncode != 0:
                fail("kalvo-check --line-markers %s failed (exit status %d) on %s"
                     % (name, markers.returncode, args.source))
            text = marked
        move_into_place(text, output)


def check(args, options):
    for option in options:
        if option.startswith(REFUSED_CHECK_OPTIONS):
            fail("kalvo-check option %s: the build reads the findings one line each" % option)
    if not args.sources:
        fail("check: no sources given")
    remove(args.stamp)
    # The sources by their own absolute paths, as files (kalvo's runs read copies named
    # NAME.kvx, and kalvo-check would make isquar.f77.kvx of isquar.f77), so that each
    # finding names the file the user edits and the .kalvo-checkrc above them holds as for
    # a run by hand. The working folder is an empty one, where no kalvo.syn is read; an
    # empty synonym file gives the check the empty table of a run without kalvo.syn (and
    # keeps it from taking one that a .kalvo-checkrc names).
    sources = [os.path.abspath(source) for source in args.sources]
    for source in args.sources:
        base_name(source)
    with tempfile.TemporaryDirectory(prefix="kalvo-check.",
                                     dir=os.path.dirname(os.path.abspath(args.stamp))) as work:
        synonyms = os.path.abspath(args.synonyms) if args.synonyms else os.path.join(work, "none")
        if not args.synonyms:
            open(synonyms, "w").close()
        result = subprocess.run(
            [os.path.abspath(args.kalvo_check), "--names-are-files"] + options
            + ["--synonyms", synonyms, "--"] + sources,
            cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if args.depfile:
        rc_files = sorted({rc for rc in map(rc_file, sources) if rc})
        write_depfile(args.depfile, args.stamp,
                      args.sources + ([args.synonyms] if args.synonyms else [])
                      + [args.kalvo_check] + rc_files)
    sys.stderr.write(result.stderr.decode("latin-1"))
    findings = result.stdout.decode("latin-1")
    sys.stdout.write(findings)
    sys.stdout.flush()
    if result.returncode == 1 and re.search(r"^[^\n]*:[0-9]+:[0-9]+: error: ", findings, re.M):
        fail("kalvo-check found errors in the sources")
    if result.returncode not in (0, 1):
        fail("kalvo-check failed (exit status %d)" % result.returncode)
    open(args.stamp, "w").close()


def main():
    parser = argparse.ArgumentParser(description="kalvo and kalvo-check for a build")
    commands = parser.add_subparsers(dest="command", required=True)
    run_parser = commands.add_parser("run")
    run_parser.add_argument("--kalvo", required=True)
    run_parser.add_argument("--kalvo-check")
    run_parser.add_argument("--synonyms")
    run_parser.add_argument("--depfile")
    run_parser.add_argument("--line-markers", action="store_true")
    run_parser.add_argument("--marker-path")
    run_parser.add_argument("source")
    run_parser.add_argument("output")
    check_parser = commands.add_parser("check", allow_abbrev=False)
    check_parser.add_argument("--kalvo-check", required=True)
    check_parser.add_argument("--synonyms")
    check_parser.add_argument("--stamp", required=True)
    check_parser.add_argument("--depfile")
    argv = sys.argv[1:]
    options = []
    if argv and argv[0] == "check":
        # kalvo-check's own options stand between this script's and "--".
        if "--" not in argv:
            fail("check: the sources follow --")
        split = argv.index("--")
        head, sources = argv[:split], argv[split + 1:]
        known, options = check_parser.parse_known_args(head[1:])
        known.sources = sources
        check(known, options)
        return
    run(parser.parse_args(argv))


if __name__ == "__main__":
    try:
        main()
    except OSError as error:
        fail("%s: %s" % (error.filename, error.strerror) if error.filename else str(error))
