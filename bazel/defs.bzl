"""Rules that run Kalvo in a Bazel build.

kalvo_preprocess turns .kvx sources into .for files, one action per source; kalvo_check
runs kalvo-check once over a set of sources and fails the build on a finding of severity
error. Every action reads only what it declares (the source, the synonym file, the
program) and writes only its declared outputs, under paths relative to the execution
root, so the actions are cached by a disk or remote cache and can run on a
remote-execution service.

The programs are //:kalvo and //:kalvo-check of this module, built from the sources; the
flags //bazel:kalvo and //bazel:kalvo_check point them at others (a prebuilt Kalvo, say):

    bazel build --@kalvo//bazel:kalvo=@my_kalvo//:kalvo \\
                --@kalvo//bazel:kalvo_check=@my_kalvo//:kalvo-check //...
"""

KalvoCheckInfo = provider(
    doc = "The report of a passed kalvo-check run.",
    fields = {"report": "File: kalvo-check's findings, one line each"},
)

def _base_name(src):
    # kalvo takes the name up to its first ".kvx" and adds ".kvx": a name that holds it
    # anywhere else would make kalvo read another file.
    name = src.basename
    if name.endswith(".kvx"):
        name = name[:-len(".kvx")]
    if ".kvx" in name:
        fail("%s: a name holding .kvx before its end cannot be preprocessed under its own name" % src.short_path)
    return name

def _check_options(options):
    for option in options:
        if option.startswith(("--format", "--translate", "--line-markers", "--help", "--version", "--sarif-base", "--write-baseline")):
            fail("kalvo-check option %s: the build reads the findings one line each" % option)
        if option.startswith("--synonyms"):
            fail("kalvo-check option %s: name the synonym file with the synonyms attribute, which kalvo's runs read too" % option)
        if option.startswith("--baseline"):
            fail("kalvo-check option %s: name the baseline with the baseline attribute, which makes it an input of the check" % option)

def _run_check(ctx, srcs, synonyms, baseline, options, checker):
    _check_options(options)
    report = ctx.actions.declare_file(ctx.label.name + ".kalvo-check.txt")
    args = ctx.actions.args()
    args.add(checker.executable)
    args.add(report)

    # No .kalvo-checkrc: one found above the sources' paths in the sandbox would be an
    # input that the action does not declare. The options are the rule's.
    args.add("--no-rc")
    args.add_all(options)

    # An empty file gives the check the empty table of a run without kalvo.syn.
    if synonyms:
        args.add("--synonyms", synonyms)
    else:
        args.add("--synonyms", "/dev/null")

    # The baseline names the files relative to its own folder, so one written from the
    # package's folder holds for the sources' paths in the execution root.
    if baseline:
        args.add("--baseline", baseline)
    args.add("--")
    args.add_all(srcs)
    ctx.actions.run(
        executable = ctx.executable._check_script,
        arguments = [args],
        inputs = srcs + ([synonyms] if synonyms else []) + ([baseline] if baseline else []),
        tools = [checker],
        outputs = [report],
        mnemonic = "KalvoCheck",
        progress_message = "Checking %d source(s) of %s with kalvo-check" % (len(srcs), ctx.label),
    )
    return report

def _tool(ctx, attr):
    return getattr(ctx.attr, attr)[DefaultInfo].files_to_run

def _kalvo_preprocess_impl(ctx):
    srcs = ctx.files.srcs
    synonyms = ctx.file.synonyms
    kalvo = _tool(ctx, "_kalvo")
    checker = _tool(ctx, "_kalvo_check")
    baseline = ctx.file.baseline
    check = ctx.attr.check or len(ctx.attr.check_options) > 0 or baseline != None
    report = None
    if check:
        report = _run_check(ctx, srcs, synonyms, baseline, ctx.attr.check_options, checker)

    outputs = []
    all_outputs = []
    names = {}
    for src in srcs:
        name = _base_name(src)
        if name in names:
            fail("two sources would both write %s.for" % name)
        names[name] = True
        output = ctx.actions.declare_file("%s/%s.for" % (ctx.label.name, name))
        marked = None
        if ctx.attr.line_markers:
            marked = ctx.actions.declare_file("%s/%s.marked.for" % (ctx.label.name, name))
        inputs = [src] + ([synonyms] if synonyms else []) + ([report] if report else [])
        ctx.actions.run(
            executable = ctx.executable._run_script,
            arguments = [
                kalvo.executable.path,
                src.path,
                synonyms.path if synonyms else "",
                output.path,
                name,
                checker.executable.path if marked else "",
                marked.path if marked else "",
            ],
            inputs = inputs,
            tools = [kalvo] + ([checker] if marked else []),
            outputs = [output] + ([marked] if marked else []),
            mnemonic = "Kalvo",
            progress_message = "Preprocessing %s into %s" % (src.short_path, output.short_path),
        )
        outputs.append(marked if marked else output)
        all_outputs.extend([output] + ([marked] if marked else []))

    providers = [
        DefaultInfo(files = depset(outputs)),
        OutputGroupInfo(all_files = depset(all_outputs)),
    ]
    if report:
        providers.append(KalvoCheckInfo(report = report))
    return providers

_TOOLS = {
    "_kalvo": attr.label(
        default = Label("//bazel:kalvo"),
        allow_files = True,
        executable = True,
        cfg = "exec",
    ),
    "_kalvo_check": attr.label(
        default = Label("//bazel:kalvo_check"),
        allow_files = True,
        executable = True,
        cfg = "exec",
    ),
    "_run_script": attr.label(
        default = Label("//bazel:kalvo_run.sh"),
        allow_single_file = True,
        executable = True,
        cfg = "exec",
    ),
    "_check_script": attr.label(
        default = Label("//bazel:kalvo_check.sh"),
        allow_single_file = True,
        executable = True,
        cfg = "exec",
    ),
}

_BASELINE = attr.label(
    allow_single_file = True,
    doc = """A baseline of kalvo-check --write-baseline: the findings it records are left out
of the check's report and do not fail the build.""",
)

kalvo_preprocess = rule(
    implementation = _kalvo_preprocess_impl,
    doc = """Turns each .kvx source into NAME.for (in a folder named after the target),
ready for a rule that compiles FORTRAN. check (or check_options) runs kalvo-check over
all sources first; a finding of severity error fails the build before kalvo runs, unless
the baseline (which implies check) records it.
line_markers gives NAME.marked.for instead, kalvo's text with line markers that name the
source by its path in the workspace; the plain files are in the output group all_files.""",
    attrs = dict(_TOOLS, **{
        "srcs": attr.label_list(allow_files = [".kvx"], mandatory = True),
        "synonyms": attr.label(
            allow_single_file = True,
            doc = "The kalvo.syn of every run, whatever its own name; without it no synonyms.",
        ),
        "check": attr.bool(default = False),
        "check_options": attr.string_list(doc = "kalvo-check's options, such as -Wall; imply check."),
        "baseline": _BASELINE,
        "line_markers": attr.bool(default = False),
    }),
)

def _kalvo_check_impl(ctx):
    report = _run_check(ctx, ctx.files.srcs, ctx.file.synonyms, ctx.file.baseline, ctx.attr.options, _tool(ctx, "_kalvo_check"))
    return [DefaultInfo(files = depset([report])), KalvoCheckInfo(report = report)]

kalvo_check = rule(
    implementation = _kalvo_check_impl,
    doc = """Runs kalvo-check once over srcs with the synonym file; the findings are shown and
kept in NAME.kalvo-check.txt, and a finding of severity error fails the build unless the
baseline records it.""",
    attrs = dict(_TOOLS, **{
        "srcs": attr.label_list(allow_files = [".kvx"], mandatory = True),
        "synonyms": attr.label(allow_single_file = True),
        "options": attr.string_list(doc = "kalvo-check's options, such as -Wall."),
        "baseline": _BASELINE,
    }),
)
