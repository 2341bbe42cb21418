#!/usr/bin/python3
"""scripts/bench targets: every speed and memory target in one run, before and after.

usage: scripts/bench targets [--before REV] [--runs N] [--files DIR] [--only REGEX]

Makes the test files with scripts/gen-edi where they are missing (in DIR; default
$XDG_CACHE_HOME/tarnix-bench/files, or $TMPDIR/tarnix-bench-files without XDG_CACHE_HOME), builds
this tree's optimised tarnix, tarnix-bench, tarnix-probe and tarnix-window in build/release and,
with --before, REV's in a worktree of its own ($TMPDIR/tarnix-bench-before-REV, its own
build/release, reused once built), then runs every measurement N times (default 5), the two builds
in turns, and prints one markdown table. Each cell gives wall time or MB/s, the CPU seconds of the
whole process where they matter, and the 1-minute load as its runs began; the rows of instruction
counts run `tarnix-bench` under callgrind on smaller files, once a build (the counts do not vary).
The window's rows start tarnix-window on a virtual display (the first free one from
$TARNIX_BENCH_DISPLAY, default 150) as `scripts/bench window --show tree` does, and run
`tarnix-bench open` on the same file after each start. --only runs the jobs whose names
(bench-validate-837real, tarnix-fa-837one, window-850, callgrind-parse-small2, ...) the expression
finds, and makes only their files; the rows with no figure are left out. Progress goes to standard
error, the table to standard output. The programs run with settings, data and state folders of
their own.
"""
import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

MIB = 1024 * 1024
REPO = Path(__file__).resolve().parent.parent
PROGRAMS = ("tarnix", "tarnix-bench", "tarnix-probe", "tarnix-window")
# The first X display the window's runs try (xvfb-run takes the first free one from it on).
WINDOW_DISPLAY = os.environ.get("TARNIX_BENCH_DISPLAY", "150")
COMMAND_TIMEOUT = 900  # seconds for one measured command

# (key, gen-edi kind, gen-edi size, what the table calls it)
FILES = [
    ("837", "x12-837", "20M", "837P 5010 X222A1, 20 MB (`gen-edi x12-837 20M`)"),
    ("837real", "x12-837-real", "20M",
     "837P 5010 X222A1 as clearing houses send it (one transaction of 11,500 segments an interchange), "
     "20 MB (`gen-edi x12-837-real 20M`)"),
    ("850", "x12-850", "100M", "850 4010, 100 MB (`gen-edi x12-850 100M`)"),
    ("orders", "edifact-orders", "150M", "EDIFACT ORDERS, 150 MB (`gen-edi edifact-orders 150M`)"),
    ("small", "x12-small", "23677790", "100,000 interchanges of one 850 (`gen-edi x12-small 23677790`)"),
    ("small42k", "x12-small", "42K", "186 interchanges of one short 850 (`gen-edi x12-small 42K`)"),
    # Smaller files for the rows counted under callgrind (some 50 times slower than a plain run).
    ("837real10", "x12-837-real", "10M", "real-shaped 837P, 10 MB (`gen-edi x12-837-real 10M`)"),
    ("850-10", "x12-850", "10M", "850 4010, 10 MB (`gen-edi x12-850 10M`)"),
    ("small2", "x12-small", "2M", "8,934 interchanges of one 850 (`gen-edi x12-small 2M`)"),
    # One segment of many elements, and one element of 100 MB.
    ("wide8k", "x12-wide", "8000", "one 850 holding a segment of 8,000 elements (`gen-edi x12-wide 8000`)"),
    ("wide16k", "x12-wide", "16000", "one 850 holding a segment of 16,000 elements (`gen-edi x12-wide 16000`)"),
    ("lines", "x12-lines", "380000",
     "one 850 whose 20,000 lines after BEG are read as one segment, 381 KB (`gen-edi x12-lines 380000`)"),
    ("bigelement", "x12-big-element", "100M", "one 850 holding one element of 100 MB (`gen-edi x12-big-element 100M`)"),
]
ONE_INTERCHANGE = ("837one", "837P 20 MB made one interchange (first ISA, last IEA)")
MANY_FINDINGS = ("850findings", "850 100 MB, every line item's unit one letter (about one million findings)")


def log(text):
    print(text, file=sys.stderr, flush=True)


# ---- figures -------------------------------------------------------------------------------


def median(values):
    """The median of a non-empty list (the mean of the middle two for an even count)."""
    s = sorted(values)
    n = len(s)
    if n == 0:
        raise ValueError("median of no values")
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2


def fmt(value):
    """A figure with as many decimals as it needs to show two or three digits."""
    if value >= 100:
        return "%.0f" % value
    if value >= 10:
        return "%.1f" % value
    return "%.2f" % value


def spread(values, unit=""):
    """'median M (range A-B)' of the values, or the one value when they are all equal."""
    lo, hi = min(values), max(values)
    if fmt(lo) == fmt(hi):
        return fmt(lo) + unit
    return "median %s%s (%s-%s)" % (fmt(median(values)), unit, fmt(lo), fmt(hi))


def peak_text(peaks, size_mib):
    """Peak memory in MiB with its ratio to the input: '206 MiB (2.05x)', a range when it varied."""
    lo, hi = min(peaks), max(peaks)
    if round(lo) == round(hi):
        return "%.0f MiB (%.2fx)" % (hi, hi / size_mib)
    return "%.0f-%.0f MiB (%.2f-%.2fx)" % (lo, hi, lo / size_mib, hi / size_mib)


# ---- output of the programs -------------------------------------------------------------------


def parse_time_file(text):
    """The last line of `/usr/bin/time -f '%e %U %S %M'`: wall, CPU (user + system) seconds, peak MiB.
    A failed command puts a 'Command exited ...' line before it."""
    lines = [line for line in text.splitlines() if line.strip()]
    if not lines:
        raise ValueError("no timing line")
    wall, user, system, peak_kb = lines[-1].split()
    return {"wall": float(wall), "cpu": float(user) + float(system), "peak": int(peak_kb) / 1024.0}


def bench_rate(output, kind):
    """The headline 'KIND: N MB/s' of a tarnix-bench run (None when it is missing)."""
    m = re.search(r"^%s: ([0-9.]+) MB/s" % re.escape(kind), output, re.M)
    return float(m.group(1)) if m else None


def bench_peak(output):
    """The last 'peak N MB' tarnix-bench printed (MiB), None when it printed none."""
    found = re.findall(r"peak ([0-9.]+) MB", output)
    return float(found[-1]) if found else None


def bench_again(output):
    """The seconds of the second validation walk (`validate again: N s`) of a `tarnix-bench validate`
    run, None when it printed none."""
    m = re.search(r"validate again: ([0-9.]+) s", output)
    return float(m.group(1)) if m else None


def bench_instructions(output):
    """The instructions the whole `tarnix-bench` process ran, from its closing 'process:' line; None
    where the machine has no processor counters (the line says n/a) or the build prints no such line."""
    m = re.search(r"^process: .*\binstructions ([0-9]+)\b", output, re.M)
    return int(m.group(1)) if m else None


def binds_shipped(output):
    """Whether a `tarnix-bench validate` run bound the shipped dictionaries (older builds bound the
    test dictionaries and name none)."""
    m = re.search(r"dictionaries (?:bound|not all bound) \((.*)\)", output)
    return bool(m) and "share/tarnix/dictionaries" in m.group(1)


# ---- test files -----------------------------------------------------------------------------


def one_interchange(data):
    """An X12 file of several interchanges (one segment a line, as gen-edi writes) made into one:
    the first ISA and the last IEA kept, every group in between, the IEA's count and control
    number set to match."""
    lines = data.split(b"\n")
    isa = [i for i, line in enumerate(lines) if line.startswith(b"ISA")]
    iea = [i for i, line in enumerate(lines) if line.startswith(b"IEA")]
    if not isa or not iea or iea[-1] < isa[0]:
        raise ValueError("no ISA ... IEA interchange")
    first = lines[isa[0]]
    sep, term = first[3:4], first.rstrip(b"\r")[-1:]
    control = first.split(sep)[13]
    drop = set(isa[1:]) | set(iea[:-1])
    kept = [line for i, line in enumerate(lines) if i not in drop]
    groups = sum(1 for line in kept if line.startswith(b"GS" + sep))
    last = len(kept) - 1 - [line.startswith(b"IEA") for line in reversed(kept)].index(True)
    kept[last] = b"IEA" + sep + str(groups).encode() + sep + control + term
    return b"\n".join(kept)


def every_unit_wrong(data):
    """An 850 file (as gen-edi writes it) with a unit code of one letter in every line item: some
    one million findings in the 100 MB file."""
    return re.sub(rb"(~\n?PO1\*[0-9]+\*[0-9]+\*)EA\*", rb"\1E*", data)


# (key, the file it is made from, how) of the files made from generated ones
DERIVED = [(ONE_INTERCHANGE[0], "837", one_interchange), (MANY_FINDINGS[0], "850", every_unit_wrong)]


def make_files(folder, needed=None):
    """The test files in `folder` (those of the keys `needed`, or all), made where missing (written
    under a temporary name, then renamed, so a broken-off run leaves no half file behind)."""
    folder.mkdir(parents=True, exist_ok=True)
    if needed is not None:
        needed = set(needed) | {base for key, base, _ in DERIVED if key in needed}
    paths = {}
    for key, kind, size, _ in FILES:
        if needed is not None and key not in needed:
            continue
        path = folder / ("%s-%s.edi" % (kind, size))
        if not path.is_file() or path.stat().st_size == 0:
            log("making %s" % path)
            part = path.with_suffix(".part")
            subprocess.run([sys.executable, str(REPO / "scripts" / "gen-edi"), kind, size, str(part)], check=True,
                           stdout=subprocess.DEVNULL)
            os.replace(part, path)
        paths[key] = path
    for key, base, maker in DERIVED:
        if needed is not None and key not in needed:
            continue
        path = folder / ("%s-%s.edi" % (paths[base].stem, maker.__name__.replace("_", "-")))
        if not path.is_file() or path.stat().st_size == 0:
            log("making %s" % path)
            part = path.with_suffix(".part")
            part.write_bytes(maker(paths[base].read_bytes()))
            os.replace(part, path)
        paths[key] = path
    for path in paths.values():  # into the page cache before anything is timed
        with open(path, "rb") as f:
            while f.read(1 << 24):
                pass
    return paths


# ---- builds ---------------------------------------------------------------------------------


def git(*args, cwd=REPO):
    return subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True, text=True).stdout.strip()


def build(source, label):
    """Builds the optimised programs of `source` in its build/release; the folder of the programs.
    The probe is one of the developer tools, so the tree is configured with them (nothing but the
    three programs and what they need is built)."""
    bdir = source / "build" / "release"
    bdir.mkdir(parents=True, exist_ok=True)
    build_log = bdir / "bench-targets-build.log"
    cache = bdir / "CMakeCache.txt"
    text = cache.read_text(errors="replace") if cache.is_file() else ""
    with open(build_log, "w") as out:
        steps = []
        if "CMAKE_BUILD_TYPE:STRING=Release\n" not in text or "TARNIX_TESTS:BOOL=ON\n" not in text:
            steps.append(["cmake", "-S", str(source), "-B", str(bdir), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                          "-DTARNIX_TESTS=ON"])
        steps.append(["cmake", "--build", str(bdir), "-j2", "--target", *PROGRAMS])
        for step in steps:
            log("building %s: %s" % (label, " ".join(step[:3])))
            if subprocess.run(step, stdout=out, stderr=subprocess.STDOUT).returncode != 0:
                sys.exit("bench targets: the %s build failed; see %s" % (label, build_log))
    return bdir / "bin"


def before_tree(rev, tmp):
    """A detached worktree of `rev` under `tmp`, made once and reused."""
    commit = git("rev-parse", "--verify", "--quiet", rev + "^{commit}")
    tree = tmp / ("tarnix-bench-before-" + commit[:12])
    if not (tree / ".git").exists():
        if tree.exists() and any(tree.iterdir()):
            sys.exit("bench targets: %s exists and is no worktree; remove it" % tree)
        log("making worktree %s" % tree)
        git("worktree", "add", "--detach", "-f", str(tree), commit)
    elif git("rev-parse", "HEAD", cwd=tree) != commit:
        sys.exit("bench targets: %s is not at %s; remove it" % (tree, commit))
    return tree, commit


# ---- measurements ---------------------------------------------------------------------------


class Build:
    """One build's programs and the folders its runs use."""

    def __init__(self, name, bin_dir, scratch):
        self.name = name
        self.bin = bin_dir
        self.home = scratch / ("home-" + name)
        self.out = scratch / ("out-" + name)
        for sub in ("config", "data", "state", "cache", "runtime"):
            (self.home / sub).mkdir(parents=True, exist_ok=True)
        (self.home / "runtime").chmod(0o700)
        self.out.mkdir(exist_ok=True)
        env = dict(os.environ)
        for var in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(var, None)
        # The machine's settings too (/etc/tarnwell otherwise): a dictionary folder set there would
        # change what the validations bind.
        (self.home / "registry").mkdir(exist_ok=True)
        env.update(XDG_CONFIG_HOME=str(self.home / "config"), XDG_DATA_HOME=str(self.home / "data"),
                   XDG_STATE_HOME=str(self.home / "state"), XDG_CACHE_HOME=str(self.home / "cache"),
                   XDG_RUNTIME_DIR=str(self.home / "runtime"), TARNIX_REGISTRY_DIR=str(self.home / "registry"))
        self.env = env

    def program(self, name):
        return str(self.bin / name)


class Failed(Exception):
    pass


class NotAvailable(Exception):
    pass


def run_timed(build, argv, ok_codes=(0,), keep_output=True):
    """Runs argv under /usr/bin/time, its output to a file (or dropped); (timing, output text). A run
    that outlasts COMMAND_TIMEOUT is ended with everything it started."""
    timing = build.out / "time.txt"
    stdout = build.out / "stdout.txt"
    load_before = load_one()
    with open(stdout if keep_output else os.devnull, "wb") as out:
        proc = subprocess.Popen(["/usr/bin/time", "-o", str(timing), "-f", "%e %U %S %M", *argv], stdout=out,
                                stderr=subprocess.PIPE, env=build.env, start_new_session=True)
        try:
            _, err = proc.communicate(timeout=COMMAND_TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            raise Failed("still running after %d s" % COMMAND_TIMEOUT)
    if proc.returncode not in ok_codes:
        tail = err.decode(errors="replace").strip().splitlines()[-3:]
        raise Failed("exit %d: %s" % (proc.returncode, " / ".join(tail)))
    text = stdout.read_text(errors="replace") if keep_output and stdout.stat().st_size < MIB else ""
    t = parse_time_file(timing.read_text())
    t["load"] = load_before
    return t, text


def bench(build, kind, args, ok_codes=(0,)):
    """`tarnix-bench KIND ARGS...`: its headline rate and own peak, and the process's CPU time."""
    t, out = run_timed(build, [build.program("tarnix-bench"), kind, *args], ok_codes)
    rate = bench_rate(out, kind)
    if rate is None:
        raise Failed("no '%s: N MB/s' line" % kind)
    figures = {"rate": rate, "peak": bench_peak(out), "cpu": t["cpu"], "load": t["load"]}
    instructions = bench_instructions(out)
    if instructions is not None:
        figures["instructions"] = instructions
    return figures, out


def bench_validate(build, path):
    figures, out = bench(build, "validate", [str(path)])
    if not binds_shipped(out):
        raise NotAvailable("this build's `tarnix-bench validate` binds the test dictionaries and reads X12 only")
    figures["again"] = bench_again(out)
    return figures


def bench_parse(build, path):
    return bench(build, "parse", [str(path)], ok_codes=(0, 1))[0]  # 1: the file has parse findings


def bench_xml(build, path):
    return bench(build, "xml", [str(path)])[0]  # the export goes to tarnix-bench's default, /dev/null


def whole(build, path, switches, made=None):
    """`tarnix FILE SWITCHES...` whole process; `made` is a file the job must write (removed after)."""
    try:
        t, _ = run_timed(build, [build.program("tarnix"), str(path), *switches], ok_codes=(0, 255))
        if made is not None and (not made.is_file() or made.stat().st_size == 0):
            raise Failed("wrote no %s" % made.name)
        t["rate"] = path.stat().st_size / MIB / t["wall"] if t["wall"] > 0 else 0.0
        if made is not None:
            t["output"] = made.stat().st_size / MIB
        return t
    finally:
        if made is not None and made.exists():
            made.unlink()


def tarnix_validate(build, path):
    return whole(build, path, ["/VALIDATE", "/LOG:%s" % (build.out / "validate.log")])


def tarnix_fa(build, path):
    ack = build.out / "ack.edi"
    return whole(build, path, ["/FA:%s" % ack], made=ack)


def tarnix_xml(build, path):
    xml = build.out / "out.xml"
    return whole(build, path, ["/PRINT:XML", "/target:%s" % xml], made=xml)


def tarnix_html(build, path):
    html = build.out / "out.html"
    return whole(build, path, ["/PRINT:HTML", "/target:%s" % html], made=html)


def probe_dump(build, path):
    t, _ = run_timed(build, [build.program("tarnix-probe"), "dump", str(path)], keep_output=False)
    return t


def callgrind_total(text):
    """The instructions of a callgrind profile (its 'totals:' or 'summary:' line), None without one."""
    found = re.findall(r"^(?:totals|summary): *([0-9]+)", text, re.M)
    return int(found[-1]) if found else None


def callgrind(kind):
    """`tarnix-bench KIND FILE` under callgrind: the instructions of the whole process. They do not
    change from run to run, so only the first round runs it."""
    def run(build, path):
        profile = build.out / "callgrind.out"
        try:
            t, out = run_timed(build, ["valgrind", "--tool=callgrind", "--callgrind-out-file=%s" % profile,
                                       build.program("tarnix-bench"), kind, str(path)], ok_codes=(0, 1))
            total = callgrind_total(profile.read_text(errors="replace")) if profile.is_file() else None
        finally:
            if profile.exists():
                profile.unlink()
        if total is None:
            raise Failed("callgrind wrote no totals")
        return {"instructions": total, "load": t["load"]}
    run.__name__ = "callgrind_" + kind
    return run


def window(build, path):
    """The window on `path` until its findings are listed (`scripts/bench window --show tree`): its
    CPU time to the tree (the window's process and those it started), the wall time to it and its
    peak; then `tarnix-bench open` of the same file: its CPU before the tree (binding left for later)
    and its first read and parse."""
    import bench_window  # noqa: F401  (it imports this module)
    os.environ.setdefault("TARNIX_BENCH_DISPLAY", WINDOW_DISPLAY)
    load_before = load_one()
    try:
        figures = bench_window.one_run(Path(build.program("tarnix-window")), path, "tree")
        warm, first = bench_window.bench_open_cpu(Path(build.program("tarnix-window")), path)
    except (RuntimeError, subprocess.CalledProcessError) as e:
        raise Failed(str(e).splitlines()[0])
    if "tree-cpu" not in figures:
        raise NotAvailable("this build's window logs no CPU time")
    out = {"cpu": figures["tree-cpu"], "wall": figures["tree"], "peak": figures.get("peak"), "web": figures.get("web"),
           "open-cpu": warm, "open-first-cpu": first, "load": load_before}
    return {k: v for k, v in out.items() if v is not None}


# (job, measurement, file key) in the order they run in each round
JOBS = [
    ("bench-validate-837", bench_validate, "837"),
    ("bench-validate-837real", bench_validate, "837real"),
    ("bench-validate-850", bench_validate, "850"),
    ("tarnix-validate-837", tarnix_validate, "837"),
    ("tarnix-fa-837", tarnix_fa, "837"),
    ("tarnix-validate-837real", tarnix_validate, "837real"),
    ("tarnix-fa-837real", tarnix_fa, "837real"),
    ("tarnix-validate-837one", tarnix_validate, "837one"),
    ("tarnix-fa-837one", tarnix_fa, "837one"),
    ("tarnix-xml-837", tarnix_xml, "837"),
    ("tarnix-xml-837real", tarnix_xml, "837real"),
    ("tarnix-xml-850", tarnix_xml, "850"),
    ("bench-xml-837", bench_xml, "837"),
    ("bench-xml-850", bench_xml, "850"),
    ("bench-parse-837", bench_parse, "837"),
    ("bench-parse-837real", bench_parse, "837real"),
    ("bench-parse-850", bench_parse, "850"),
    ("bench-parse-orders", bench_parse, "orders"),
    ("probe-dump-orders", probe_dump, "orders"),
    ("bench-parse-small", bench_parse, "small"),
    ("tarnix-validate-850", tarnix_validate, "850"),
    ("tarnix-fa-850", tarnix_fa, "850"),
    ("tarnix-validate-orders", tarnix_validate, "orders"),
    ("tarnix-fa-orders", tarnix_fa, "orders"),
    ("tarnix-xml-orders", tarnix_xml, "orders"),
    ("tarnix-validate-small", tarnix_validate, "small"),
    ("tarnix-fa-small", tarnix_fa, "small"),
    ("tarnix-xml-small", tarnix_xml, "small"),
    ("bench-parse-837one", bench_parse, "837one"),
    ("tarnix-html-wide8k", tarnix_html, "wide8k"),
    ("tarnix-html-wide16k", tarnix_html, "wide16k"),
    ("tarnix-html-lines", tarnix_html, "lines"),
    ("tarnix-xml-bigelement", tarnix_xml, "bigelement"),
    ("tarnix-xml-837one", tarnix_xml, "837one"),
    ("window-850", window, "850"),
    ("window-small42k", window, "small42k"),
    ("window-850findings", window, MANY_FINDINGS[0]),
    ("callgrind-validate-837real10", callgrind("validate"), "837real10"),
    ("callgrind-parse-837real10", callgrind("parse"), "837real10"),
    ("callgrind-parse-850-10", callgrind("parse"), "850-10"),
    ("callgrind-parse-small2", callgrind("parse"), "small2"),
]
ONCE = "callgrind-"  # jobs whose figures do not change from run to run: the first round alone

# The jobs whose peaks the memory target holds to twice the file, by what the table calls them.
PEAK_JOBS = (("parse", "bench-parse-"), ("/VALIDATE", "tarnix-validate-"), ("/FA", "tarnix-fa-"),
             ("/PRINT:XML", "tarnix-xml-"))


class Results:
    """What each job measured per build: a list of figure dicts, or why there is none."""

    def __init__(self):
        self.runs = {}
        self.reason = {}

    def add(self, job, build, figures):
        self.runs.setdefault((job, build), []).append(figures)

    def values(self, job, build, key):
        return [r[key] for r in self.runs.get((job, build), []) if r.get(key) is not None]

    def missing(self, job, build):
        """Why a job has no figures for a build ('not run' when it was never tried)."""
        if self.runs.get((job, build)):
            return None
        return self.reason.get((job, build), "not run")


def measure(builds, paths, runs, jobs=JOBS):
    results = Results()
    for r in range(runs):
        order = builds if r % 2 == 0 else builds[::-1]
        log("round %d of %d (load %s)" % (r + 1, runs, load()))
        for job, fn, key in jobs:
            if r > 0 and job.startswith(ONCE):
                continue
            for b in order:
                if (job, b.name) in results.reason:
                    continue
                try:
                    figures = fn(b, paths[key])
                except NotAvailable as e:
                    results.reason[(job, b.name)] = "n/a: %s" % e
                    log("  %s %s: %s" % (job, b.name, e))
                    continue
                except (Failed, ValueError) as e:
                    results.reason[(job, b.name)] = "failed: %s" % e
                    log("  %s %s failed: %s" % (job, b.name, e))
                    continue
                results.add(job, b.name, figures)
                log("  %s %s: %s" % (job, b.name, ", ".join("%s %s" % (k, fmt(v)) for k, v in figures.items())))
    return results


# ---- the table --------------------------------------------------------------------------------


def rate_cell(res, job, build, size_mib, with_cpu=False):
    why = res.missing(job, build)
    if why:
        return why
    text = spread(res.values(job, build, "rate"), " MB/s")
    cpu = res.values(job, build, "cpu")
    if with_cpu and cpu:
        text += ", CPU %s s" % fmt(median(cpu))
    instructions = res.values(job, build, "instructions")
    if instructions:
        text += ", %s M instructions a MiB" % fmt(median(instructions) / 1e6 / size_mib)
    peaks = res.values(job, build, "peak")
    if peaks:
        text += "; peak " + peak_text(peaks, size_mib)
    return text


# A cell that gives why there is no figure.
NO_FIGURES = re.compile(r"not run|n/a|failed|no `")


def load_text(res, jobs, build):
    """'; load A-B' (the 1-minute load average as each run of the jobs began, lowest to highest), or
    '' when none was recorded."""
    loads = [v for job in jobs for v in res.values(job, build, "load")]
    if not loads:
        return ""
    lo, hi = min(loads), max(loads)
    return "; load %.1f" % lo if "%.1f" % lo == "%.1f" % hi else "; load %.1f-%.1f" % (lo, hi)


def peak_cell(res, job, build, size_mib):
    why = res.missing(job, build)
    return why or peak_text(res.values(job, build, "peak"), size_mib)


def xml_cell(res, job, build, size_mib):
    """The whole-process export: its peak, then its time (which includes writing and flushing the XML
    to a file)."""
    why = res.missing(job, build)
    if why:
        return why
    return "%s; wall %s, CPU %s s, %.0f MB of XML written" % (
        peak_text(res.values(job, build, "peak"), size_mib), spread(res.values(job, build, "wall"), " s"),
        fmt(median(res.values(job, build, "cpu"))), max(res.values(job, build, "output")))


def html_cell(res, job, build):
    """A whole-process page: its CPU and wall time."""
    why = res.missing(job, build)
    if why:
        return why
    return "CPU %s, wall %s" % (spread(res.values(job, build, "cpu"), " s"), spread(res.values(job, build, "wall"), " s"))


def ratio(res, job, base, build, field="wall"):
    """Median time of `job` over the median of `base` (wall or CPU); None when either is missing."""
    a, b = res.values(job, build, field), res.values(base, build, field)
    return median(a) / median(b) if a and b else None


def ratio_cell(res, job, base, build):
    why = res.missing(job, build) or res.missing(base, build)
    if why:
        return why
    a, b = res.values(job, build, "wall"), res.values(base, build, "wall")
    return "%.2f times the wall time (`/FA` median %s s, `/VALIDATE` %s s), %.2f times the CPU" % (
        ratio(res, job, base, build), fmt(median(a)), fmt(median(b)), ratio(res, job, base, build, "cpu"))


def peaks_cell(res, key, build, size_mib):
    """The peaks of parse, /VALIDATE, /FA and /PRINT:XML of one file, each as a ratio to the file
    ('parse 1.95x; /VALIDATE 1.99x; ...'), the range when it varied; why where one is missing."""
    parts = []
    for name, prefix in PEAK_JOBS:
        why = res.missing(prefix + key, build)
        peaks = res.values(prefix + key, build, "peak")
        if why or not peaks:
            parts.append("%s %s" % (name, why or "no peak"))
            continue
        lo, hi = min(peaks) / size_mib, max(peaks) / size_mib
        parts.append("%s %.2fx" % (name, hi) if "%.2f" % lo == "%.2f" % hi else "%s %.2f-%.2fx" % (name, lo, hi))
    return "; ".join(parts)


def worst_peak_ratio(res, key, build, size_mib):
    """The highest peak of the four jobs over the file's size; None unless all four have peaks."""
    worst = None
    for _, prefix in PEAK_JOBS:
        peaks = res.values(prefix + key, build, "peak")
        if not peaks:
            return None
        worst = max(worst or 0.0, max(peaks) / size_mib)
    return worst


def again_per_mib(res, key, build, size_mib):
    """The median seconds of the second validation walk per MiB of the file; None when not measured."""
    v = res.values("bench-validate-" + key, build, "again")
    return median(v) / size_mib if v else None


def again_cell(res, build, sizes):
    why = res.missing("bench-validate-837real", build) or res.missing("bench-validate-837", build)
    if why:
        return why
    real, generated = again_per_mib(res, "837real", build, sizes["837real"]), again_per_mib(res, "837", build, sizes["837"])
    if real is None or generated is None:
        return "no `validate again` line"
    return "%.2f times (%.1f ms a MiB, the generated %.1f ms)" % (
        real / generated if generated > 0 else float("inf"), real * 1000, generated * 1000)


def met(value, limit, at_most):
    if value is None:
        return "not measured"
    return "yes" if (value <= limit if at_most else value >= limit) else "no"


def window_cell(res, job, build, size_mib, against_open=True):
    """The window's CPU time to the tree, its wall time and peak, and (against_open) the CPU time of
    `tarnix-bench open` on the same file with the ratio."""
    why = res.missing(job, build)
    if why:
        return why
    cpu = res.values(job, build, "cpu")
    text = "CPU to the tree %s (wall %s)" % (spread(cpu, " s"), spread(res.values(job, build, "wall"), " s"))
    if against_open:
        text += "; `tarnix-bench open` %s s before the tree (its first read and parse %s s): %.2f times" % (
            fmt(median(res.values(job, build, "open-cpu"))), fmt(median(res.values(job, build, "open-first-cpu"))),
            window_ratio(res, job, build))
    web = res.values(job, build, "web")
    if web:
        text += "; web processes at the tree %d" % max(web)
    peaks = res.values(job, build, "peak")
    if peaks and against_open:  # (a small file's peak is the program's own, no multiple of the file)
        text += "; peak " + peak_text(peaks, size_mib)
    return text


def window_ratio(res, job, build):
    """The window's median CPU time to the tree over `tarnix-bench open`'s before the tree."""
    a, b = res.values(job, build, "cpu"), res.values(job, build, "open-cpu")
    return median(a) / median(b) if a and b and median(b) > 0 else None


def per_mib(res, job, build, size_mib):
    v = res.values(job, build, "instructions")
    return median(v) / size_mib if v else None


def instructions_ratio(res, job, base, build, size_mib, base_mib):
    """Instructions a MiB of `job` over those of `base`; None when either is missing."""
    a, b = per_mib(res, job, build, size_mib), per_mib(res, base, build, base_mib)
    return a / b if a is not None and b else None


def instructions_cell(res, job, base, build, sizes, key, base_key):
    """Instructions a MiB of `job` against those of `base` (callgrind, whole process) and the ratio."""
    why = res.missing(job, build) or res.missing(base, build)
    if why:
        return why
    a, b = per_mib(res, job, build, sizes[key]), per_mib(res, base, build, sizes[base_key])
    return "%.0f M instructions a MiB against %.0f M: %.2f times" % (a / 1e6, b / 1e6, a / b)


def small_rate_cell(res, build, sizes):
    """The small interchanges' parse rate against the 850's, and their instructions a MiB (callgrind)."""
    why = res.missing("bench-parse-small", build) or res.missing("bench-parse-850", build)
    if why:
        return why
    small, big = median(res.values("bench-parse-small", build, "rate")), median(res.values("bench-parse-850", build, "rate"))
    text = "%s MB/s against %s MB/s: %.2f of the rate" % (fmt(small), fmt(big), small / big)
    if not res.missing("callgrind-parse-small2", build) and not res.missing("callgrind-parse-850-10", build):
        text += "; %s" % instructions_cell(res, "callgrind-parse-small2", "callgrind-parse-850-10", build, sizes,
                                           "small2", "850-10")
    return text


def both(*verdicts):
    """One verdict of a row that holds two goals: 'yes', or each goal's."""
    return "yes" if all(v == "yes" for v in verdicts) else " / ".join(verdicts)


def rows(res, sizes, builds):
    """The table's rows: (target, file, one cell per build, met?)."""
    names = {key: text for key, _, _, text in FILES}
    names[ONE_INTERCHANGE[0]] = ONE_INTERCHANGE[1]
    names[MANY_FINDINGS[0]] = MANY_FINDINGS[1]
    after = builds[-1]
    out = []

    def row(target, key, cell, verdict, jobs):
        """A row; each build's cell with figures ends with the load its runs of `jobs` began at."""
        def with_load(b):
            text = cell(b)
            return text if NO_FIGURES.match(text) else text + load_text(res, jobs, b)
        out.append((target, names[key], [with_load(b) for b in builds], verdict))

    def median_of(job, field):
        v = res.values(job, after, field)
        return median(v) if v else None

    def max_peak_ratio(job, key):
        v = res.values(job, after, "peak")
        return max(v) / sizes[key] if v else None

    for job, key, limit in (("bench-validate-837", "837", 60), ("bench-validate-837real", "837real", 60),
                            ("bench-validate-850", "850", 100)):
        row("in process: parse, bind and validate (`tarnix-bench validate`, shipped dictionaries) >= %d MB/s" % limit,
            key, lambda b, j=job, k=key: rate_cell(res, j, b, sizes[k]), met(median_of(job, "rate"), limit, False), [job])
    for key in ("837", "837real"):
        row("whole process: `tarnix FILE /VALIDATE /LOG:x` >= 40 MB/s", key,
            lambda b, k=key: rate_cell(res, "tarnix-validate-" + k, b, sizes[k], True),
            met(median_of("tarnix-validate-" + key, "rate"), 40, False), ["tarnix-validate-" + key])
    real, generated = again_per_mib(res, "837real", after, sizes["837real"]), again_per_mib(res, "837", after, sizes["837"])
    row("second validation walk (`validate again` of `tarnix-bench validate`) per MiB at most 1.2 times the "
        "generated 837P's", "837real", lambda b: again_cell(res, b, sizes),
        met(real / generated if real is not None and generated else None, 1.2, True),
        ["bench-validate-837real", "bench-validate-837"])
    for key in ("837one", "837", "837real"):
        row("`tarnix FILE /FA:ACK` wall time at most `/VALIDATE`'s + 20%", key,
            lambda b, k=key: ratio_cell(res, "tarnix-fa-" + k, "tarnix-validate-" + k, b),
            met(ratio(res, "tarnix-fa-" + key, "tarnix-validate-" + key, after), 1.2, True),
            ["tarnix-fa-" + key, "tarnix-validate-" + key])
    html16k, html8k = median_of("tarnix-html-wide16k", "cpu"), median_of("tarnix-html-wide8k", "cpu")
    for key in ("wide8k", "wide16k"):
        row("`tarnix FILE /PRINT:HTML /target:OUT` of one segment of many elements in linear time: 16,000 "
            "elements at most 2.5 times the CPU of 8,000", key, lambda b, k=key: html_cell(res, "tarnix-html-" + k, b),
            met(html16k / html8k if html16k and html8k else None, 2.5, True), ["tarnix-html-" + key])
    row("`tarnix FILE /PRINT:HTML /target:OUT` of 20,000 lines read as one segment: CPU at most 2 s", "lines",
        lambda b: html_cell(res, "tarnix-html-lines", b), met(median_of("tarnix-html-lines", "cpu"), 2, True),
        ["tarnix-html-lines"])
    for key in ("837", "837real", "850", "bigelement"):
        row("`tarnix FILE /PRINT:XML /target:OUT` peak <= 3 times the input (whole process)", key,
            lambda b, k=key: xml_cell(res, "tarnix-xml-" + k, b, sizes[k]),
            met(max_peak_ratio("tarnix-xml-" + key, key), 3, True), ["tarnix-xml-" + key])
    for key in ("837", "850"):
        row("XML export >= 100 MB/s of input (`tarnix-bench xml`: the export alone, in process, to /dev/null)", key,
            lambda b, k=key: rate_cell(res, "bench-xml-" + k, b, sizes[k]),
            met(median_of("bench-xml-" + key, "rate"), 100, False), ["bench-xml-" + key])
    for job, key in (("bench-parse-850", "850"), ("bench-parse-orders", "orders")):
        row("parse peak <= 2.5 times the file (`tarnix-bench parse`)", key,
            lambda b, j=job, k=key: peak_cell(res, j, b, sizes[k]), met(max_peak_ratio(job, key), 2.5, True), [job])
    for job, key in (("bench-parse-850", "850"), ("bench-parse-orders", "orders")):
        row("parse median >= 500 MB/s in process (quiet machine)", key,
            lambda b, j=job, k=key: rate_cell(res, j, b, sizes[k], True), met(median_of(job, "rate"), 500, False), [job])
    dump, parse = res.values("probe-dump-orders", after, "peak"), res.values("bench-parse-orders", after, "peak")
    row("`tarnix-probe dump FILE` streams: peak within 10% of the parse's own", "orders",
        lambda b: peak_cell(res, "probe-dump-orders", b, sizes["orders"]),
        met(max(dump) / max(parse) if dump and parse else None, 1.1, True), ["probe-dump-orders"])
    row("many small interchanges: parse peak <= 3 times the file (`tarnix-bench parse`)", "small",
        lambda b: res.missing("bench-parse-small", b) or "%s, %s" % (
            peak_text(res.values("bench-parse-small", b, "peak"), sizes["small"]),
            spread(res.values("bench-parse-small", b, "rate"), " MB/s")),
        met(max_peak_ratio("bench-parse-small", "small"), 3, True), ["bench-parse-small"])
    row("many small interchanges: parse rate per byte at least a third of the 850's (`tarnix-bench parse`; "
        "instructions a MiB from callgrind on 2 MB and 10 MB)", "small", lambda b: small_rate_cell(res, b, sizes),
        met(median_of("bench-parse-small", "rate") / median_of("bench-parse-850", "rate")
            if median_of("bench-parse-small", "rate") and median_of("bench-parse-850", "rate") else None, 1 / 3, False),
        ["bench-parse-small", "bench-parse-850"])
    validate_ratio = instructions_ratio(res, "callgrind-validate-837real10", "callgrind-parse-837real10", after,
                                        sizes["837real10"], sizes["837real10"])
    row("`/VALIDATE`: instructions a MiB within 1.5 times the parse's (`tarnix-bench validate` and `parse` under "
        "callgrind, 10 MB); whole process `tarnix FILE /VALIDATE /LOG:x` >= 60 MB/s (quiet machine, 20 MB)", "837real",
        lambda b: "%s; `/VALIDATE` %s" % (
            instructions_cell(res, "callgrind-validate-837real10", "callgrind-parse-837real10", b, sizes, "837real10",
                              "837real10"),
            rate_cell(res, "tarnix-validate-837real", b, sizes["837real"], True)),
        both(met(validate_ratio, 1.5, True), met(median_of("tarnix-validate-837real", "rate"), 60, False)),
        ["tarnix-validate-837real", "callgrind-validate-837real10", "callgrind-parse-837real10"])
    row("window: CPU time to the tree (the window and the processes it started) at most 1.3 times `tarnix-bench "
        "open`'s before the tree; no web process before a page is asked for", "850",
        lambda b: window_cell(res, "window-850", b, sizes["850"]),
        both(met(window_ratio(res, "window-850", after), 1.3, True),
             met(max(res.values("window-850", after, "web"), default=None), 0, True)), ["window-850"])
    row("window: CPU time to the tree at most 0.5 s for a small file", "small42k",
        lambda b: window_cell(res, "window-small42k", b, sizes["small42k"], False),
        met(median_of("window-small42k", "cpu"), 0.5, True), ["window-small42k"])
    for job, key in (("window-850", "850"), ("window-850findings", MANY_FINDINGS[0])):
        row("window: peak at most 2.5 times the file (tree shown, findings listed)", key,
            lambda b, j=job, k=key: peak_cell(res, j, b, sizes[k]), met(max_peak_ratio(job, key), 2.5, True), [job])
    for key in ("850", "837", "837real", "837one", "orders", "small"):
        row("peak <= 2 times the file: parse (`tarnix-bench parse`), `/VALIDATE`, `/FA`, `/PRINT:XML` (whole process)",
            key, lambda b, k=key: peaks_cell(res, k, b, sizes[k]), met(worst_peak_ratio(res, key, after, sizes[key]), 2, True),
            [prefix + key for _, prefix in PEAK_JOBS])
    return out


def table(headers, body):
    lines = ["| " + " | ".join(headers) + " |", "|" + "---|" * len(headers)]
    for target, file, cells, verdict in body:
        lines.append("| " + " | ".join(c.replace("|", "\\|") for c in [target, file, *cells, verdict]) + " |")
    return "\n".join(lines)


def load():
    with open("/proc/loadavg") as f:
        return ", ".join(f.read().split()[:3])


def load_one():
    """The 1-minute load average now."""
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def main(argv):
    p = argparse.ArgumentParser(prog="scripts/bench targets", description=__doc__.split("\n")[0])
    p.add_argument("--before", metavar="REV", help="the revision to compare with (built in its own worktree)")
    p.add_argument("--runs", type=int, default=5, metavar="N", help="runs of each measurement per build (5)")
    p.add_argument("--files", type=Path, metavar="DIR", help="folder of the generated test files")
    p.add_argument("--only", metavar="REGEX", help="run only the jobs whose names this finds (--list names them)")
    p.add_argument("--list", action="store_true", help="print the jobs' names and files, and run nothing")
    args = p.parse_args(argv)
    if args.runs < 1:
        p.error("--runs must be at least 1")
    if args.list:
        for job, _, key in JOBS:
            print("%-30s %s" % (job, key))
        return 0
    jobs = JOBS
    if args.only:
        try:
            jobs = [j for j in JOBS if re.search(args.only, j[0])]
        except re.error as e:
            p.error("--only: %s" % e)
        if not jobs:
            p.error("--only: no job name matches (%s)" % ", ".join(j[0] for j in JOBS))
    tmp = Path(os.environ.get("TMPDIR") or "/tmp")
    cache = os.environ.get("XDG_CACHE_HOME")
    files = args.files or (Path(cache) / "tarnix-bench" / "files" if cache else tmp / "tarnix-bench-files")
    files = files.resolve()
    if files == REPO or REPO in files.parents:
        p.error("--files must be outside the source tree")

    paths = make_files(files, {key for _, _, key in jobs} if args.only else None)
    # (a file not made for --only counts 1 MiB: its rows read "not run" and are left out)
    sizes = collections.defaultdict(lambda: 1.0, {key: path.stat().st_size / MIB for key, path in paths.items()})
    after_rev = git("rev-parse", "--short=12", "HEAD")
    dirty = " with uncommitted changes" if git("status", "--porcelain", "--untracked-files=no") else ""
    bins = []
    if args.before:
        tree, commit = before_tree(args.before, tmp)
        bins.append(("before", build(tree, "before (%s)" % commit[:12]), commit[:12], ""))
    bins.append(("after", build(REPO, "after (%s)" % after_rev), after_rev, dirty))

    scratch = Path(tempfile.mkdtemp(prefix="tarnix-bench-targets-", dir=tmp))
    try:
        builds = [Build(name, bin_dir, scratch) for name, bin_dir, _, _ in bins]
        warm = paths.get("837one") or paths[jobs[0][2]]
        for b in builds:  # a first start of each program writes its desktop files and reads its dictionaries
            try:
                tarnix_validate(b, warm)
            except (Failed, ValueError) as e:
                log("warm-up of %s failed: %s" % (b.name, e))
        start_uptime = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
        results = measure(builds, paths, args.runs, jobs)
        end_uptime = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    names = [b.name for b in builds]
    headers = ["target", "file"] + ["%s (`%s`%s)" % (name, rev, note) for name, _, rev, note in bins] + ["met?"]
    print("`scripts/bench targets%s%s --runs %d`: %d run%s of each measurement per build%s, on %s (%d cores)." % (
        " --before " + args.before if args.before else "", " --only '%s'" % args.only if args.only else "", args.runs, args.runs, "s" if args.runs > 1 else "",
        ", the builds in turns" if len(builds) > 1 else "", os.uname().nodename, os.cpu_count() or 0))
    print("Load at start: `%s`" % start_uptime)
    print()
    body = rows(results, sizes, names)
    if args.only:  # the rows of jobs not run
        body = [r for r in body if not all("not run" in c and not re.search(r"\d", c) for c in r[2])]
    print(table(headers, body))
    print()
    print("Load at end: `%s`" % end_uptime)
    print()
    print("MB/s is MiB of input per second of wall time; peaks are the maximum resident set in MiB "
          "(whole-process rows from /usr/bin/time, in-process rows from tarnix-bench's own peak line); CPU is "
          "the median user plus system time of the whole process; instructions a MiB (where the machine has "
          "processor counters) count the whole `tarnix-bench` process; load is the 1-minute load average as each "
          "run began, lowest to highest.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
