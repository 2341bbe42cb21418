#!/usr/bin/python3
"""scripts/bench window: the window on a large file, from start to a page of a large transaction.

usage: scripts/bench window [--runs N] [--files DIR] [--one-interchange] [--findings] [--show start|tree|page]
                           [--program PATH] [--file PATH]

Makes the 100 MB 850 with scripts/gen-edi where it is missing (the folder `scripts/bench targets`
uses; its findings are 3.2 million lines of the Errors pane by `tarnix-bench errors`) and writes
beside it the same file with one interchange in front of it that holds a single 850 of 1,006
segments. Builds the optimised tarnix-window in build/release and starts it N times
(default 3) on that file on a virtual display, with settings of its own (no splash, no question
before a large file in the HTML view; the start page as it comes). The window logs its stages
(TARNIX_WINDOW_TIMES) and, once its findings are in, shows the large transaction as an HTML page.
Printed per run and as medians:
  tree     start of the process to the tree shown
  tree-cpu the CPU time spent to the tree shown: the window's process and the processes it
           started (the web engine's), beside `tarnix-bench open`'s for the same file, run after
           each start (medians): its open as the window runs it, binding left for later (the
           third open in its process, in memory the first two left mapped), and its first read
           and parse (a fresh process, as the window's); with the ratios
  web      how many processes the window had started when its tree was shown
  ready    start to the findings listed and the status bar saying "Ready"
  gap      the longest time the window went without handling its events, from tree to ready and
           the view's first page (the web engine loaded and its web view made), while the Down
           key is pressed in the tree every 0.3 s (xdotool)
  page     the large transaction's HTML page, from its selection (once no other page is loading)
           to the page loaded (its top drawn); the log has its steps: page-rendered (the
           program's renderer done), page-committed (the engine began to show it), page-shown
  page-whole  the same from the selection to the rest of the page (the segments below its first
           forty) styled and laid out after the load
  peak     the window process's peak resident memory (VmHWM), once it has used no CPU for 3 s
           after the last stage; logged with its parts: anonymous memory, files and libraries,
           shared memory, the largest mappings, and what the program's own memory holds (its
           heap in use and free, the model's chunk regions, the small objects' share of them)
With --one-interchange the 850 is first made one interchange (first ISA, last IEA). With
--findings the first line item of every 850 has a unit of one letter (140,000 findings).
--file opens that file instead (a small file, say; with --show tree).
--show sets how far the window goes: the start page alone (no file), the file with its tree and
findings, or (the default) the large transaction's page too. --program runs another tarnix-window
(an older tree's optimised build, say) instead of building this one; keep such a copy in
build/release/bin, since the window finds its data folder (the HTML page's scripts) beside it.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench_targets  # noqa: E402  (its file folder, generator and one-interchange maker)

REPO = bench_targets.REPO
BIG_CONTROL = "999999999"
PAGE_PATH = "%s/%s/0001" % (BIG_CONTROL, BIG_CONTROL)
RUN_TIMEOUT = 300  # seconds for one start


def big_transaction_interchange(lines=500):
    """One interchange holding one 850 of 2 * lines + 6 segments (control numbers BIG_CONTROL)."""
    segs = ["ST*850*0001", "BEG*00*SA*PO0000001**20261213", "REF*DP*001", "DTM*002*20261220",
            "N1*ST*ACME STORE 1*92*00001"]
    for i in range(lines):
        segs.append("PO1*%d*%d*EA*%d.00**UP*%012d*VN*ITEM%05d" % (i + 1, i % 90 + 1, i % 400 + 1, i, i))
        segs.append("PID*F****WIDGET MODEL %d, BLUE" % i)
    segs.append("CTT*%d" % lines)
    segs.append("SE*%d*0001" % (len(segs) + 1))
    head = ("ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
            "*261213*1200*U*00401*%s*0*P*>~\nGS*PO*SENDER*RECEIVER*20261213*1200*%s*X*004010~\n"
            % (BIG_CONTROL, BIG_CONTROL))
    tail = "GE*1*%s~\nIEA*1*%s~\n" % (BIG_CONTROL, BIG_CONTROL)
    return (head + "~\n".join(segs) + "~\n" + tail).encode()


FINDING_LINE = re.compile(rb"(~\n?PO1\*1\*[0-9]+\*)EA\*")


def with_findings(data):
    """The 850 with a unit code of one letter in the first line item of every transaction."""
    return FINDING_LINE.sub(rb"\1E*", data)


def make_file(folder, one, findings=False):
    folder.mkdir(parents=True, exist_ok=True)
    base = folder / "x12-850-100M.edi"
    if not base.is_file() or base.stat().st_size == 0:
        bench_targets.log("making %s" % base)
        part = base.with_suffix(".part")
        subprocess.run([sys.executable, str(REPO / "scripts" / "gen-edi"), "x12-850", "100M", str(part)], check=True)
        os.replace(part, base)
    name = "x12-850-100M-window%s%s.edi" % ("-one-interchange" if one else "", "-findings" if findings else "")
    path = folder / name
    if not path.is_file() or path.stat().st_size == 0:
        bench_targets.log("making %s" % path)
        data = base.read_bytes()
        if one:
            data = bench_targets.one_interchange(data)
        if findings:
            data = with_findings(data)
        part = path.with_suffix(".part")
        part.write_bytes(big_transaction_interchange() + data)
        os.replace(part, path)
    with open(path, "rb") as f:  # into the page cache before anything is timed
        while f.read(1 << 24):
            pass
    return path


def build():
    release = REPO / "build" / "release"
    if not (release / "CMakeCache.txt").is_file():
        subprocess.run(["cmake", "-S", str(REPO), "-B", str(release), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DTARNIX_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(release), "--target", "tarnix-window", "tarnix"], check=True,
                   stdout=subprocess.DEVNULL)
    return release / "bin" / "tarnix-window"


SETTINGS = """REGEDIT4

[HKEY_CURRENT_USER\\SOFTWARE\\Halvern\\Corvane Tarnwell\\EDI]
"DisableSplash"=dword:00000001

[HKEY_CURRENT_USER\\SOFTWARE\\Halvern\\Corvane Tarnwell\\View]
"PromptLargeHTML"=dword:00000000
"""

INNER = """#!/bin/bash
date +%s%3N > "$WORK/launch"
if [ -z "$FILE" ]; then
  "$PROGRAM" 2>"$WORK/window.log" &
  echo $! > "$WORK/pid"
  wait $!
  exit
fi
"$PROGRAM" "$FILE" 2>"$WORK/window.log" &
pid=$!
echo $pid > "$WORK/pid"
# Down in the tree every 0.3 s from the tree shown to "Ready", as a user reading the file would.
until grep -q '^tree-shown' "$WORK/times" 2>/dev/null; do sleep 0.02; kill -0 $pid 2>/dev/null || exit; done
win=$(xdotool search --name 'Corvane Tarnwell' | head -1)
[ -n "$win" ] && xdotool windowfocus "$win" 2>/dev/null
until grep -q '^ready' "$WORK/times" 2>/dev/null; do
  xdotool key Down
  sleep 0.3
  kill -0 $pid 2>/dev/null || exit
done
wait $pid
"""


def read_marks(path):
    marks = {}
    if path.is_file():
        for line in path.read_text().splitlines():
            parts = line.split()
            if len(parts) == 4 and parts[0] == "gap":
                marks.setdefault("gaps", []).append((int(parts[1]), int(parts[3])))
            elif len(parts) > 2 and parts[0] == "cpu":
                marks.setdefault("cpu", {})[parts[1]] = dict(zip(parts[2::2], map(int, parts[3::2])))
            elif len(parts) > 2 and parts[0] == "memory":
                marks.setdefault("memory", {})[parts[1]] = dict(zip(parts[2::2], map(int, parts[3::2])))
            elif len(parts) == 2:
                marks[parts[0]] = int(parts[1])
    return marks


QUIET_SECONDS = 3  # the window used no CPU this long: its peak is reached
QUIET_LIMIT = 60   # seconds to wait for that at most
LAST_STAGE = {"start": "window-shown", "tree": "ready", "page": "page-shown"}


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def wait_quiet(pid):
    """Waits until the process used no CPU for QUIET_SECONDS (at most QUIET_LIMIT)."""
    end = time.time() + QUIET_LIMIT
    ticks, since = cpu_ticks(pid), time.time()
    while time.time() < end:
        time.sleep(0.25)
        now = cpu_ticks(pid)
        if now != ticks:
            ticks, since = now, time.time()
        elif time.time() - since >= QUIET_SECONDS:
            return


def status_kib(pid):
    figures = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            if value.strip().endswith("kB"):
                figures[key] = int(value.split()[0])
    return figures


def mappings_kib(pid):
    """Resident KiB by mapping: a file's base name, [heap], [stack], or [anon] for the rest."""
    by_name = {}
    name = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            first = line.split()
            if not first:
                continue
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                path = line.split(None, 5)[5].strip() if len(first) > 5 else ""
                name = os.path.basename(path) if path.startswith("/") else (path or "[anon]")
            elif first[0] == "Rss:":
                by_name[name] = by_name.get(name, 0) + int(first[1])
    return by_name


def memory_of(pid):
    """The window's peak and its parts, read once it is quiet."""
    wait_quiet(pid)
    status = status_kib(pid)
    return {"peak": status.get("VmHWM", 0), "rss": status.get("VmRSS", 0), "anon": status.get("RssAnon", 0),
            "file": status.get("RssFile", 0), "shmem": status.get("RssShmem", 0), "mappings": mappings_kib(pid)}


def log_memory(memory, own):
    mib = lambda kib: kib / 1024  # noqa: E731
    bench_targets.log("  peak %.0f MiB; at the end %.0f MiB: anonymous %.0f, files and libraries %.0f, shared %.0f" % (
        mib(memory["peak"]), mib(memory["rss"]), mib(memory["anon"]), mib(memory["file"]), mib(memory["shmem"])))
    largest = sorted(memory["mappings"].items(), key=lambda kv: -kv[1])[:12]
    bench_targets.log("  largest mappings (MiB): " + ", ".join("%s %.1f" % (name, mib(kib)) for name, kib in largest))
    for stage, parts in own.items():
        bench_targets.log("  own memory at %s (MiB): %s" % (stage, ", ".join(
            "%s %.1f" % (key, mib(kib)) for key, kib in parts.items())))


def one_run(program, path, show):
    with tempfile.TemporaryDirectory(prefix="tarnix-bench-window-") as tmp:
        work = Path(tmp)
        for sub in ("registry", "run", "config", "data", "state", "cache"):
            (work / sub).mkdir(mode=0o700)
        (work / "registry" / "user.reg").write_text(SETTINGS)
        inner = work / "inner.sh"
        inner.write_text(INNER)
        inner.chmod(0o755)
        times = work / "times"
        env = dict(os.environ, WORK=str(work), PROGRAM=str(program), FILE=str(path) if path else "",
                   TARNIX_WINDOW_TIMES=str(times), TARNIX_WINDOW_TIMES_PAGE=PAGE_PATH if show == "page" else "",
                   TARNIX_REGISTRY_DIR=str(work / "registry"),
                   XDG_RUNTIME_DIR=str(work / "run"), XDG_CONFIG_HOME=str(work / "config"),
                   XDG_DATA_HOME=str(work / "data"), XDG_STATE_HOME=str(work / "state"),
                   XDG_CACHE_HOME=str(work / "cache"), NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        # The first free display from TARNIX_BENCH_DISPLAY on (xvfb-run's own start otherwise).
        first = ["-n", os.environ["TARNIX_BENCH_DISPLAY"]] if os.environ.get("TARNIX_BENCH_DISPLAY") else []
        proc = subprocess.Popen(["xvfb-run", "-a"] + first + ["-s", "-screen 0 1280x1024x24", str(inner)], env=env,
                                start_new_session=True)
        end = time.time() + RUN_TIMEOUT
        marks = {}
        memory = None
        while time.time() < end and proc.poll() is None:
            marks = read_marks(times)
            if LAST_STAGE[show] in marks:
                break
            time.sleep(0.1)
        time.sleep(0.2)
        if LAST_STAGE[show] in marks and (work / "pid").is_file():
            try:
                memory = memory_of(int((work / "pid").read_text()))
            except (OSError, ValueError):
                memory = None
        marks = read_marks(times)
        try:
            os.killpg(proc.pid, 15)
        except ProcessLookupError:
            pass
        proc.wait()
        launch = int((work / "launch").read_text()) if (work / "launch").is_file() else None
        if launch is None or (show != "start" and "tree-shown" not in marks) or LAST_STAGE[show] not in marks:
            log_text = (work / "window.log").read_text() if (work / "window.log").is_file() else ""
            raise RuntimeError("the window did not reach %s; its log:\n%s" % (LAST_STAGE[show], log_text[-2000:]))
    figures = {}
    if "tree-shown" in marks:
        figures["tree"] = (marks["tree-shown"] - launch) / 1000
    tree_cpu = marks.get("cpu", {}).get("tree-shown")
    if tree_cpu:
        figures["tree-cpu"] = (tree_cpu["own-ms"] + tree_cpu["others-ms"]) / 1000
        figures["web"] = tree_cpu["others"]
        bench_targets.log("  CPU to the tree: window %.3f s, processes it started %.3f s (%d running)" % (
            tree_cpu["own-ms"] / 1000, tree_cpu["others-ms"] / 1000, tree_cpu["others"]))
        for stage, cpu in sorted(marks["cpu"].items(), key=lambda kv: kv[1].get("own-ms", 0)):
            bench_targets.log("  CPU at %-18s window %.3f s (its window thread %.3f s), processes it started %.3f s" % (
                stage, cpu.get("own-ms", 0) / 1000, cpu.get("window-thread-ms", 0) / 1000,
                cpu.get("others-ms", 0) / 1000))
    if "ready" in marks:
        figures["ready"] = (marks["ready"] - launch) / 1000
    if "longest-gap" in marks:
        figures["gap"] = marks["longest-gap"] / 1000
    if "page-shown" in marks and "page-asked" in marks:
        figures["page"] = (marks["page-shown"] - marks["page-asked"]) / 1000
    if "page-whole" in marks and "page-asked" in marks:
        figures["page-whole"] = (marks["page-whole"] - marks["page-asked"]) / 1000
    stages = [(value, mark) for mark, value in marks.items() if mark not in ("longest-gap", "gaps", "memory", "cpu")]
    stages += [(end, "(gap of %d ms ended)" % gap) for gap, end in marks.get("gaps", [])]
    for value, mark in sorted(stages):
        bench_targets.log("  %-26s %.3f s" % (mark, (value - launch) / 1000))
    if memory:
        log_memory(memory, marks.get("memory", {}))
        figures["peak"] = memory["peak"] / 1024
    return figures


BENCH_TREE_CPU = re.compile(r"to the tree [0-9.]+ s \(CPU ([0-9.]+) s\)")
BENCH_FIRST_PARSE_CPU = re.compile(r"read and parse [0-9.]+ s \(CPU ([0-9.]+) s, the process's first\)")


def bench_open_cpu(program, path):
    """`tarnix-bench open`'s CPU seconds before the tree: with the binding left for later (its third
    open in the process), and its first open's read and parse (a fresh process, as the window's)."""
    bench = program.parent / "tarnix-bench"
    if not bench.is_file():
        subprocess.run(["cmake", "--build", str(REPO / "build" / "release"), "--target", "tarnix-bench"], check=True,
                       stdout=subprocess.DEVNULL)
    out = subprocess.run([str(bench), "open", str(path)], check=True, capture_output=True, text=True).stdout
    found = BENCH_TREE_CPU.search(out)
    first = BENCH_FIRST_PARSE_CPU.search(out)
    if not found or not first:
        raise RuntimeError("tarnix-bench open printed no CPU time to the tree:\n" + out)
    return float(found.group(1)), float(first.group(1))


def main(argv):
    parser = argparse.ArgumentParser(description="the window's start, findings, first page and peak on a 100 MB 850")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--files", type=Path, default=None)
    parser.add_argument("--one-interchange", action="store_true")
    parser.add_argument("--findings", action="store_true")
    parser.add_argument("--show", choices=sorted(LAST_STAGE), default="page")
    parser.add_argument("--program", type=Path, default=None)
    parser.add_argument("--file", type=Path, default=None)
    args = parser.parse_args(argv[1:])
    cache = os.environ.get("XDG_CACHE_HOME")
    folder = args.files or (Path(cache) / "tarnix-bench" / "files" if cache
                            else Path(tempfile.gettempdir()) / "tarnix-bench-files")
    path = args.file.resolve() if args.file else make_file(folder, args.one_interchange, args.findings)
    program = args.program.resolve() if args.program else build()
    bench_targets.log("program: %s" % program)
    bench_targets.log("load at start: %s" % os.getloadavg()[0])
    results = []
    bench_cpus = []
    for i in range(args.runs):
        figures = one_run(program, path if args.show != "start" else None, args.show)
        bench_targets.log("run %d: %s" % (i + 1, " ".join(
            ("%s %.0f MiB" if k == "peak" else "%s %d" if k == "web" else "%s %.3f s") % (k, v)
            for k, v in figures.items())))
        results.append(figures)
        if args.show != "start":
            bench_cpus.append(bench_open_cpu(program, path))
            bench_targets.log("  tarnix-bench open: CPU to the tree %.3f s; its first read and parse %.3f s" %
                              bench_cpus[-1])
    size_mib = path.stat().st_size / bench_targets.MIB
    print("file: %s (%.0f MiB)%s" % (path, size_mib, ", not opened" if args.show == "start" else ""))
    for key, what in (("tree", "start to a usable tree"), ("ready", "start to \"Ready\", findings listed"),
                      ("gap", "longest gap between window events, tree to \"Ready\" and the first page"),
                      ("page", "first HTML page of the 1,006-segment transaction"),
                      ("page-whole", "the same page with every segment styled and laid out")):
        values = [r[key] for r in results if key in r]
        if values:
            print("%-55s median %.3f s (%.3f-%.3f), %d of %d runs" % (
                what, bench_targets.median(values), min(values), max(values), len(values), len(results)))
        elif args.show != "start":
            print("%-55s not reached" % what)
    cpus = [r["tree-cpu"] for r in results if "tree-cpu" in r]
    if cpus and bench_cpus:
        ratio = lambda a, b: a / b if b > 0 else float("inf")  # noqa: E731
        warm = bench_targets.median([c[0] for c in bench_cpus])
        cold = bench_targets.median([c[1] for c in bench_cpus])
        window = bench_targets.median(cpus)
        print("%-55s median %.3f s (%.3f-%.3f)" % ("CPU to the tree, window and the processes it started", window,
                                                  min(cpus), max(cpus)))
        print("%-55s median %.3f s (%.2f times), its first read and parse %.3f s (%.2f times)" % (
            "tarnix-bench open's CPU to the tree, binding left", warm, ratio(window, warm), cold, ratio(window, cold)))
    webs = [r["web"] for r in results if "web" in r]
    if webs:
        print("%-55s %s" % ("processes the window had started at the tree", ", ".join(map(str, webs))))
    peaks = [r["peak"] for r in results if "peak" in r]
    if peaks:
        print("%-55s median %.0f MiB (%.0f-%.0f), %.2f times the file" % (
            "peak memory of the window process (VmHWM)", bench_targets.median(peaks), min(peaks), max(peaks),
            bench_targets.median(peaks) / size_mib))
    print("load at end: %s" % os.getloadavg()[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
