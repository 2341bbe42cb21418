#!/usr/bin/python3
"""scripts/bench window: the window on a large file, from start to a page of a large transaction.

usage: scripts/bench window [--runs N] [--files DIR] [--one-interchange]

Makes the 100 MB 850 with scripts/gen-edi where it is missing (the folder `scripts/bench targets`
uses; its findings are 3.2 million lines of the Errors pane by `tarnix-bench errors`) and writes
beside it the same file with one interchange in front of it that holds a single 850 of 1,006
segments. Builds the optimised tarnix-window in build/release and starts it N times
(default 3) on that file on a virtual display, with settings of its own (no splash, no question
before a large file in the HTML view; the start page as it comes). The window logs its stages
(TARNIX_WINDOW_TIMES) and, once its findings are in, shows the large transaction as an HTML page.
Printed per run and as medians:
  tree     start of the process to the tree shown
  ready    start to the findings listed and the status bar saying "Ready"
  gap      the longest time the window went without handling its events, from tree to ready,
           while the Down key is pressed in the tree every 0.3 s (xdotool)
  page     the large transaction's HTML page, from its selection (once no other page is loading)
           to the page loaded
With --one-interchange the 850 is first made one interchange (first ISA, last IEA).
"""
import argparse
import os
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


def make_file(folder, one):
    folder.mkdir(parents=True, exist_ok=True)
    base = folder / "x12-850-100M.edi"
    if not base.is_file() or base.stat().st_size == 0:
        bench_targets.log("making %s" % base)
        part = base.with_suffix(".part")
        subprocess.run([sys.executable, str(REPO / "scripts" / "gen-edi"), "x12-850", "100M", str(part)], check=True)
        os.replace(part, base)
    name = "x12-850-100M-window%s.edi" % ("-one-interchange" if one else "")
    path = folder / name
    if not path.is_file() or path.stat().st_size == 0:
        bench_targets.log("making %s" % path)
        data = base.read_bytes()
        if one:
            data = bench_targets.one_interchange(data)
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
"$PROGRAM" "$FILE" 2>"$WORK/window.log" &
pid=$!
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
            elif len(parts) == 2:
                marks[parts[0]] = int(parts[1])
    return marks


def one_run(program, path):
    with tempfile.TemporaryDirectory(prefix="tarnix-bench-window-") as tmp:
        work = Path(tmp)
        for sub in ("registry", "run", "config", "data", "state", "cache"):
            (work / sub).mkdir(mode=0o700)
        (work / "registry" / "user.reg").write_text(SETTINGS)
        inner = work / "inner.sh"
        inner.write_text(INNER)
        inner.chmod(0o755)
        times = work / "times"
        env = dict(os.environ, WORK=str(work), PROGRAM=str(program), FILE=str(path), TARNIX_WINDOW_TIMES=str(times),
                   TARNIX_WINDOW_TIMES_PAGE=PAGE_PATH, TARNIX_REGISTRY_DIR=str(work / "registry"),
                   XDG_RUNTIME_DIR=str(work / "run"), XDG_CONFIG_HOME=str(work / "config"),
                   XDG_DATA_HOME=str(work / "data"), XDG_STATE_HOME=str(work / "state"),
                   XDG_CACHE_HOME=str(work / "cache"), NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        proc = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", str(inner)], env=env,
                                start_new_session=True)
        end = time.time() + RUN_TIMEOUT
        marks = {}
        while time.time() < end and proc.poll() is None:
            marks = read_marks(times)
            if "page-shown" in marks:
                break
            time.sleep(0.1)
        time.sleep(0.2)
        marks = read_marks(times)
        try:
            os.killpg(proc.pid, 15)
        except ProcessLookupError:
            pass
        proc.wait()
        launch = int((work / "launch").read_text()) if (work / "launch").is_file() else None
        if launch is None or "tree-shown" not in marks:
            log_text = (work / "window.log").read_text() if (work / "window.log").is_file() else ""
            raise RuntimeError("the window did not show its tree; its log:\n" + log_text[-2000:])
    figures = {"tree": (marks["tree-shown"] - launch) / 1000}
    if "ready" in marks:
        figures["ready"] = (marks["ready"] - launch) / 1000
    if "longest-gap" in marks:
        figures["gap"] = marks["longest-gap"] / 1000
    if "page-shown" in marks and "page-asked" in marks:
        figures["page"] = (marks["page-shown"] - marks["page-asked"]) / 1000
    stages = [(value, mark) for mark, value in marks.items() if mark not in ("longest-gap", "gaps")]
    stages += [(end, "(gap of %d ms ended)" % gap) for gap, end in marks.get("gaps", [])]
    for value, mark in sorted(stages):
        bench_targets.log("  %-26s %.3f s" % (mark, (value - launch) / 1000))
    return figures


def main(argv):
    parser = argparse.ArgumentParser(description="the window's start, findings and first page on a 100 MB 850")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--files", type=Path, default=None)
    parser.add_argument("--one-interchange", action="store_true")
    args = parser.parse_args(argv[1:])
    cache = os.environ.get("XDG_CACHE_HOME")
    folder = args.files or (Path(cache) / "tarnix-bench" / "files" if cache
                            else Path(tempfile.gettempdir()) / "tarnix-bench-files")
    path = make_file(folder, args.one_interchange)
    program = build()
    bench_targets.log("load at start: %s" % os.getloadavg()[0])
    results = []
    for i in range(args.runs):
        figures = one_run(program, path)
        bench_targets.log("run %d: %s" % (i + 1, " ".join("%s %.3f s" % kv for kv in figures.items())))
        results.append(figures)
    print("file: %s (%.0f MiB)" % (path, path.stat().st_size / bench_targets.MIB))
    for key, what in (("tree", "start to a usable tree"), ("ready", "start to \"Ready\", findings listed"),
                      ("gap", "longest gap between window events, tree to \"Ready\""),
                      ("page", "first HTML page of the 1,006-segment transaction")):
        values = [r[key] for r in results if key in r]
        if values:
            print("%-55s median %.3f s (%.3f-%.3f), %d of %d runs" % (
                what, bench_targets.median(values), min(values), max(values), len(values), len(results)))
        else:
            print("%-55s not reached" % what)
    print("load at end: %s" % os.getloadavg()[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
