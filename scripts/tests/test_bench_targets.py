"""scripts/bench_targets.py: its figures, its reading of the programs' output, the one-interchange
file it derives and the table's verdicts (nothing here is timed)."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import bench_targets as bt  # noqa: E402


class FiguresTest(unittest.TestCase):
    def test_median(self):
        for values, expected in [([3.0], 3.0), ([5, 1, 3], 3), ([4, 1, 3, 2], 2.5), ([2, 2, 9, 1, 2], 2)]:
            with self.subTest(values=values):
                self.assertEqual(bt.median(values), expected)
        with self.assertRaises(ValueError):
            bt.median([])

    def test_spread(self):
        cases = [
            ([49.9, 31.9, 56.2], " MB/s", "median 49.9 MB/s (31.9-56.2)"),
            ([263.4, 302.0, 289.1, 270.0], " MB/s", "median 280 MB/s (263-302)"),
            ([0.512, 0.514], " s", "0.51 s"),  # the same at the precision shown: one figure
            ([7.0], "", "7.00"),
        ]
        for values, unit, expected in cases:
            with self.subTest(values=values):
                self.assertEqual(bt.spread(values, unit), expected)

    def test_peak_text(self):
        self.assertEqual(bt.peak_text([206.2, 206.4], 100.3), "206 MiB (2.06x)")
        self.assertEqual(bt.peak_text([362.0, 377.0], 150.0), "362-377 MiB (2.41-2.51x)")

    def test_met(self):
        cases = [(60.0, 60, False, "yes"), (59.9, 60, False, "no"), (1.2, 1.2, True, "yes"),
                 (1.21, 1.2, True, "no"), (None, 3, True, "not measured")]
        for value, limit, at_most, expected in cases:
            with self.subTest(value=value, at_most=at_most):
                self.assertEqual(bt.met(value, limit, at_most), expected)


class OutputTest(unittest.TestCase):
    NEW_VALIDATE = (
        "interchanges: 68, groups: 68, transactions: 34000, 20.1 MB, dictionaries bound "
        "(/src/build/release/share/tarnix/dictionaries)\n"
        "errors after binding: 0, findings reported: 0, interchanges with findings: 0\n"
        "parse: 0.090 s, bind: 0.300 s, validate again: 0.020 s, peak 74 MB\n"
        "parse and bind: 51.5 MB/s\nvalidate: 49.0 MB/s (parse, bind and validate)\n")
    OLD_VALIDATE = (
        "interchanges: 68, groups: 68, transactions: 34000, 20.1 MB\n"
        "findings reported: 509541, groups with findings: 68\n"
        "parse: 120.0 MB/s, bind and validate: 1.2 MB/s\nvalidate: 1.1 MB/s, peak 155 MB\n")

    def test_validate_output(self):
        self.assertEqual(bt.bench_rate(self.NEW_VALIDATE, "validate"), 49.0)
        self.assertEqual(bt.bench_peak(self.NEW_VALIDATE), 74.0)
        self.assertTrue(bt.binds_shipped(self.NEW_VALIDATE))
        self.assertEqual(bt.bench_rate(self.OLD_VALIDATE, "validate"), 1.1)
        self.assertEqual(bt.bench_again(self.NEW_VALIDATE), 0.02)
        self.assertIsNone(bt.bench_again(self.OLD_VALIDATE))
        self.assertEqual(bt.bench_peak(self.OLD_VALIDATE), 155.0)
        self.assertFalse(bt.binds_shipped(self.OLD_VALIDATE))
        test_dicts = self.NEW_VALIDATE.replace("share/tarnix/dictionaries", "dictionaries")
        self.assertFalse(bt.binds_shipped(test_dicts))

    def test_headline_is_the_kind_asked_for(self):
        parse = "file: 100.3 MB, result 0\ntime: 0.350 s\nparse: 287 MB/s, peak 206 MB\n"
        self.assertEqual(bt.bench_rate(parse, "parse"), 287.0)
        self.assertIsNone(bt.bench_rate(parse, "xml"))
        self.assertIsNone(bt.bench_rate("parse and bind: 51.5 MB/s\n", "parse"))
        self.assertIsNone(bt.bench_peak("xml: 173 MB/s\n"))

    def test_process_line_instructions(self):
        counted = ("parse: 287 MB/s, peak 206 MB\n"
                   "process: wall 0.512 s, cpu 0.498 s (user 0.401, system 0.097), instructions 1234567890, "
                   "load 3.10 2.00 1.00 before, 3.20 2.10 1.00 after\n")
        self.assertEqual(bt.bench_instructions(counted), 1234567890)
        uncounted = counted.replace("instructions 1234567890", "instructions n/a (no processor counters: No such "
                                    "file or directory; `scripts/bench --callgrind` counts them)")
        self.assertIsNone(bt.bench_instructions(uncounted))
        self.assertIsNone(bt.bench_instructions("parse: 287 MB/s, peak 206 MB\n"))  # an older build
        self.assertEqual(bt.bench_rate(counted, "parse"), 287.0)  # the headline is still found
        self.assertEqual(bt.bench_peak(counted), 206.0)

    def test_time_file(self):
        t = bt.parse_time_file("1.25 0.80 0.30 76800\n")
        self.assertEqual((t["wall"], round(t["cpu"], 2), t["peak"]), (1.25, 1.1, 75.0))
        t = bt.parse_time_file("Command exited with non-zero status 255\n0.51 0.40 0.05 1024\n")
        self.assertEqual((t["wall"], t["peak"]), (0.51, 1.0))
        with self.assertRaises(ValueError):
            bt.parse_time_file("\n")


class RunTimedTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="bench-targets-test-")
        self.build = bt.Build("after", pathlib.Path("/usr/bin"), pathlib.Path(self.scratch.name))

    def tearDown(self):
        self.scratch.cleanup()

    def test_output_exit_codes_and_timing(self):
        t, out = bt.run_timed(self.build, ["/bin/sh", "-c", "echo validate: 5 MB/s; exit 1"], (0, 1))
        self.assertEqual(out, "validate: 5 MB/s\n")
        self.assertGreater(t["peak"], 0)
        self.assertGreaterEqual(t["wall"], 0)
        self.assertGreaterEqual(t["load"], 0)  # the load average as the run began
        _, out = bt.run_timed(self.build, ["/bin/sh", "-c", "echo dropped"], keep_output=False)
        self.assertEqual(out, "")
        with self.assertRaisesRegex(bt.Failed, "exit 3: bad input"):
            bt.run_timed(self.build, ["/bin/sh", "-c", "echo bad input >&2; exit 3"])

    def test_runs_without_display_in_folders_of_their_own(self):
        _, out = bt.run_timed(self.build, ["/bin/sh", "-c", 'echo "${DISPLAY:-none} $XDG_CONFIG_HOME $TARNIX_REGISTRY_DIR"'])
        home = pathlib.Path(self.scratch.name) / "home-after"
        self.assertEqual(out, "none %s %s\n" % (home / "config", home / "registry"))
        self.assertTrue((home / "registry").is_dir())

    def test_a_run_that_does_not_end_is_ended(self):
        saved = bt.COMMAND_TIMEOUT
        bt.COMMAND_TIMEOUT = 0.3
        try:
            with self.assertRaisesRegex(bt.Failed, "still running"):
                bt.run_timed(self.build, ["/bin/sh", "-c", "sleep 60 & wait"])
        finally:
            bt.COMMAND_TIMEOUT = saved


def interchange(n, groups=1):
    isa = ("ISA*00*          *00*          *ZZ*S              *ZZ*R              *261213*1200*U*00501*%09d*0*P*:~"
           % n)
    body = []
    for g in range(groups):
        body += ["GS*HC*S*R*20261213*1200*%d*X*005010X222A1~" % (n * 10 + g), "ST*837*0001~", "SE*2*0001~",
                 "GE*1*%d~" % (n * 10 + g)]
    return [isa] + body + ["IEA*%d*%09d~" % (groups, n)]


class OneInterchangeTest(unittest.TestCase):
    def test_interchanges_become_one(self):
        lines = interchange(1) + interchange(2, groups=2) + interchange(3)
        out = bt.one_interchange(("\n".join(lines) + "\n").encode()).decode().split("\n")
        self.assertEqual(out[-1], "")  # the final line end is kept
        out = out[:-1]
        self.assertEqual(out[0], lines[0])
        self.assertEqual([line for line in out if line.startswith("ISA")], [lines[0]])
        self.assertEqual(out[-1], "IEA*4*000000001~")  # four groups, the first ISA's control number
        self.assertEqual([line for line in out if not line.startswith(("ISA", "IEA"))],
                         [line for line in lines if not line.startswith(("ISA", "IEA"))])

    def test_one_interchange_stays(self):
        data = ("\n".join(interchange(7, groups=2)) + "\n").encode()
        self.assertEqual(bt.one_interchange(data), data)

    def test_no_interchange(self):
        for data in (b"", b"UNB+UNOA:1+S+R'\n", b"IEA*1*000000001~\nISA*00~\n"):
            with self.subTest(data=data), self.assertRaises(ValueError):
                bt.one_interchange(data)


class TableTest(unittest.TestCase):
    SIZES = {"837": 20.0, "837real": 20.0, "837one": 20.0, "850": 100.0, "orders": 150.0, "small": 22.6,
             "small42k": 0.04, "837real10": 10.0, "850-10": 10.0, "small2": 2.0, "850findings": 100.0,
             "wide8k": 0.05, "wide16k": 0.1, "lines": 0.37, "bigelement": 100.0}

    def results(self):
        res = bt.Results()
        res.reason[("bench-validate-837", "before")] = "n/a: binds the test dictionaries"
        res.reason[("bench-xml-850", "after")] = "failed: exit 1"
        for wall in (5.5, 5.0, 7.0):
            res.add("tarnix-xml-850", "after", {"wall": wall, "cpu": 4.0, "peak": 204.0, "rate": 1.0, "output": 1228.2})
        for wall in (1.0, 3.0, 2.0):
            res.add("tarnix-validate-837one", "before", {"wall": wall, "cpu": wall, "peak": 150.0, "rate": 20 / wall})
            res.add("tarnix-fa-837one", "before", {"wall": wall * 2, "cpu": wall * 1.5, "peak": 150.0, "rate": 1.0})
            res.add("tarnix-validate-837one", "after", {"wall": wall / 4, "cpu": wall, "peak": 60.0, "rate": 80 / wall})
            res.add("tarnix-fa-837one", "after", {"wall": wall / 4 * 1.1, "cpu": wall, "peak": 60.0, "rate": 1.0})
            res.add("bench-validate-837", "after", {"rate": 50.0 + wall, "peak": 74.0, "cpu": 0.5})
            res.add("bench-parse-small", "after", {"rate": 20.0, "peak": 100.0, "cpu": 1.0})
            res.add("bench-parse-small", "before", {"rate": 2.0, "peak": 594.0, "cpu": 1.0})
            res.add("bench-validate-837real", "after", {"rate": 9.0, "peak": 50.0, "cpu": 2.0, "again": 0.9 + wall / 10})
            res.add("bench-validate-837real", "before", {"rate": 9.0, "peak": 50.0, "cpu": 2.0, "again": 1.0})
        for job, peaks in (("bench-parse-837real", (39.0, 39.8)), ("tarnix-validate-837real", (40.2,)),
                           ("tarnix-fa-837real", (36.0,)), ("tarnix-xml-837real", (38.0,)),
                           ("bench-parse-orders", (290.0,)), ("tarnix-validate-orders", (300.0,)),
                           ("tarnix-fa-orders", (280.0,))):
            for peak in peaks:
                res.add(job, "before", {"wall": 1.0, "cpu": 1.0, "peak": peak, "rate": 1.0, "output": 1.0})
        return res

    def rows_by(self, res):
        return {(target, file): (cells, verdict) for target, file, cells, verdict in
                bt.rows(res, self.SIZES, ["before", "after"])}

    def find(self, rows, target_start, file_start):
        found = [v for (t, f), v in rows.items() if t.startswith(target_start) and f.startswith(file_start)]
        self.assertEqual(len(found), 1, (target_start, file_start))
        return found[0]

    def test_cells_and_verdicts(self):
        rows = self.rows_by(self.results())
        cells, verdict = self.find(rows, "in process", "837P 5010 X222A1, 20")
        self.assertEqual(cells[0], "n/a: binds the test dictionaries")
        self.assertEqual(cells[1], "median 52.0 MB/s (51.0-53.0); peak 74 MiB (3.70x)")
        self.assertEqual(verdict, "no")
        cells, verdict = self.find(rows, "`tarnix FILE /FA:ACK`", "837P 20 MB made one")
        self.assertEqual(cells[0], "2.00 times the wall time (`/FA` median 4.00 s, `/VALIDATE` 2.00 s), "
                                   "1.50 times the CPU")
        self.assertTrue(cells[1].startswith("1.10 times the wall time"), cells[1])
        self.assertEqual(verdict, "yes")
        cells, verdict = self.find(rows, "`tarnix FILE /PRINT:XML", "850")
        self.assertEqual(cells, ["not run", "204 MiB (2.04x); wall median 5.50 s (5.00-7.00), CPU 4.00 s, "
                                 "1228 MB of XML written"])
        self.assertEqual(verdict, "yes")
        cells, verdict = self.find(rows, "XML export", "850")
        self.assertEqual((cells[0], cells[1], verdict), ("not run", "failed: exit 1", "not measured"))
        cells, verdict = self.find(rows, "many small interchanges: parse peak", "100,000")
        self.assertEqual(cells[1], "100 MiB (4.42x), 20.0 MB/s")
        self.assertEqual(verdict, "no")

    def test_cells_give_the_load_and_instructions(self):
        res = self.results()
        for n, load in enumerate((2.0, 9.5, 4.25)):
            res.add("bench-validate-850", "after", {"rate": 100.0 + n, "peak": 150.0, "cpu": 1.0, "load": load,
                                                    "instructions": 3.0e9 * (n + 1)})
        res.add("bench-validate-850", "before", {"rate": 90.0, "peak": 150.0, "cpu": 1.0, "load": 7.0})
        cells, verdict = self.find(self.rows_by(res), "in process", "850")
        self.assertEqual(cells[0], "90.0 MB/s; peak 150 MiB (1.50x); load 7.0")
        self.assertEqual(cells[1], "median 101 MB/s (100-102), 60.0 M instructions a MiB; peak 150 MiB (1.50x); "
                                   "load 2.0-9.5")
        self.assertEqual(verdict, "yes")
        self.assertEqual(bt.load_text(res, ["bench-validate-850", "tarnix-fa-850"], "after"), "; load 2.0-9.5")
        self.assertEqual(bt.load_text(res, ["tarnix-fa-850"], "after"), "")
        # a cell that says why there is no figure gets no load, though its file's other job ran
        res.add("bench-validate-837real", "after", {"rate": 9.0, "peak": 50.0, "cpu": 2.0, "load": 3.0, "again": 1.0})
        cells, _ = self.find(self.rows_by(res), "second validation walk", "837P 5010 X222A1 as")
        self.assertEqual(cells[1], "no `validate again` line")

    def test_peaks_against_twice_the_file(self):
        res = self.results()
        self.assertEqual(bt.peaks_cell(res, "837real", "before", 20.0),
                         "parse 1.95-1.99x; /VALIDATE 2.01x; /FA 1.80x; /PRINT:XML 1.90x")
        self.assertAlmostEqual(bt.worst_peak_ratio(res, "837real", "before", 20.0), 2.01)
        self.assertEqual(bt.peaks_cell(res, "orders", "before", 150.0),
                         "parse 1.93x; /VALIDATE 2.00x; /FA 1.87x; /PRINT:XML not run")
        self.assertIsNone(bt.worst_peak_ratio(res, "orders", "before", 150.0))  # one of the four is missing
        # the verdict is the "after" build's: the "before" figures above do not make a verdict
        rows = self.rows_by(res)
        cells, verdict = self.find(rows, "peak <= 2 times", "837P 5010 X222A1 as")
        self.assertEqual(cells[0], "parse 1.95-1.99x; /VALIDATE 2.01x; /FA 1.80x; /PRINT:XML 1.90x")
        self.assertEqual(verdict, "not measured")

    def test_second_walk_of_the_real_shaped_837(self):
        rows = self.rows_by(self.results())
        cells, verdict = self.find(rows, "second validation walk", "837P 5010 X222A1 as clearing houses")
        self.assertEqual(cells[0], "n/a: binds the test dictionaries")  # the generated file's reason
        self.assertEqual(cells[1], "no `validate again` line")  # the generated file's "after" runs printed none
        self.assertEqual(verdict, "not measured")
        res = self.results()
        for again in (0.02, 0.03, 0.04):
            res.add("bench-validate-837", "after", {"rate": 50.0, "peak": 60.0, "cpu": 0.5, "again": again})
        cells, verdict = self.find(self.rows_by(res), "second validation walk", "837P 5010 X222A1 as")
        self.assertEqual(cells[1], "36.67 times (55.0 ms a MiB, the generated 1.5 ms)")
        self.assertEqual(verdict, "no")

    def test_table_has_a_row_per_target_and_file(self):
        body = bt.rows(self.results(), self.SIZES, ["before", "after"])
        self.assertEqual(len(body), 36)  # with the wide segments, the lines and the big element
        text = bt.table(["target", "file", "before", "after", "met?"], body)
        lines = text.split("\n")
        self.assertEqual(lines[1], "|---|---|---|---|---|")
        self.assertEqual(len(lines), 38)
        self.assertTrue(all(line.count(" | ") == 4 for line in lines[2:]), lines)

    def test_window_against_the_bench_open(self):
        res = self.results()
        for cpu, web in ((1.9, 0), (1.5, 0), (2.3, 1)):
            res.add("window-850", "after", {"cpu": cpu, "wall": cpu + 1, "peak": 280.0, "web": web, "open-cpu": 1.0,
                                            "open-first-cpu": 1.2, "load": 3.0})
        res.add("window-small42k", "after", {"cpu": 0.45, "wall": 0.9, "peak": 60.0, "open-cpu": 0.01,
                                             "open-first-cpu": 0.01, "load": 3.0})
        res.add("window-850findings", "after", {"cpu": 2.0, "wall": 3.0, "peak": 251.0, "open-cpu": 1.0,
                                                "open-first-cpu": 1.0, "load": 4.0})
        rows = self.rows_by(res)
        cells, verdict = self.find(rows, "window: CPU time to the tree (the window", "850 4010")
        self.assertEqual(cells[0], "not run")
        self.assertEqual(cells[1], "CPU to the tree median 1.90 s (1.50-2.30) (wall median 2.90 s (2.50-3.30)); "
                                   "`tarnix-bench open` 1.00 s before the tree (its first read and parse 1.20 s): "
                                   "1.90 times; web processes at the tree 1; peak 280 MiB (2.80x); load 3.0")
        self.assertEqual(verdict, "no / no")  # 1.9 times, and a web process in one run
        cells, verdict = self.find(rows, "window: CPU time to the tree at most 0.5 s", "186 interchanges")
        self.assertEqual(cells[1], "CPU to the tree 0.45 s (wall 0.90 s); load 3.0")
        self.assertEqual(verdict, "yes")
        _, verdict = self.find(rows, "window: peak", "850 4010")
        self.assertEqual(verdict, "no")
        cells, verdict = self.find(rows, "window: peak", "850 100 MB, every line item")
        self.assertEqual((cells[1], verdict), ("251 MiB (2.51x); load 4.0", "no"))

    def test_instructions_against_the_parse(self):
        res = self.results()
        res.add("callgrind-validate-837real10", "after", {"instructions": 3.0e9, "load": 5.0})
        res.add("callgrind-parse-837real10", "after", {"instructions": 0.3e9, "load": 5.0})
        for rate in (70.0, 50.0, 65.0):
            res.add("tarnix-validate-837real", "after", {"rate": rate, "wall": 0.3, "cpu": 0.28, "peak": 38.0})
        cells, verdict = self.find(self.rows_by(res), "`/VALIDATE`: instructions", "837P 5010 X222A1 as")
        self.assertEqual(cells[1], "300 M instructions a MiB against 30 M: 10.00 times; `/VALIDATE` median 65.0 MB/s "
                                   "(50.0-70.0), CPU 0.28 s; peak 38 MiB (1.90x); load 5.0")
        self.assertEqual(verdict, "no / yes")
        for job, n in (("bench-parse-850", 300.0), ("callgrind-parse-small2", 1.6e9), ("callgrind-parse-850-10", 0.29e10)):
            res.add(job, "after", {"rate": n, "instructions": n, "peak": 150.0, "cpu": 1.0})
        cells, verdict = self.find(self.rows_by(res), "many small interchanges: parse rate", "100,000")
        self.assertEqual(cells[1], "20.0 MB/s against 300 MB/s: 0.07 of the rate; 800 M instructions a MiB against "
                                   "290 M: 2.76 times")
        self.assertEqual(verdict, "no")

    def test_callgrind_totals(self):
        self.assertEqual(bt.callgrind_total("events: Ir\nfl=x\n1 2\nsummary: 123456\ntotals: 3353000000\n"),
                         3353000000)
        self.assertIsNone(bt.callgrind_total("events: Ir\n"))

    def test_every_unit_wrong(self):
        data = b"ST*850*0001~\nPO1*1*5*EA*1.00**UP*1~\nPID*F****EA*~\nPO1*12*7*EA*2.00~\nSE*5*0001~\n"
        self.assertEqual(bt.every_unit_wrong(data),
                         b"ST*850*0001~\nPO1*1*5*E*1.00**UP*1~\nPID*F****EA*~\nPO1*12*7*E*2.00~\nSE*5*0001~\n")

    def test_table_escapes_bars_in_cells(self):
        text = bt.table(["a", "b", "c"], [("t", "f", ["failed: exit 1: a | b"], "no")])
        self.assertEqual(text.split("\n")[2], "| t | f | failed: exit 1: a \\| b | no |")


class RealShaped837Test(unittest.TestCase):
    """The real-shaped 837P of scripts/gen-edi: whole transactions whose counts and HL parents hold,
    the same bytes from the same arguments."""

    GEN = pathlib.Path(__file__).resolve().parent.parent / "gen-edi"

    def generate(self, size):
        with tempfile.TemporaryDirectory() as tmp:
            out = pathlib.Path(tmp) / "real.edi"
            subprocess.run([sys.executable, str(self.GEN), "x12-837-real", size, str(out)], check=True)
            return out.read_bytes()

    def test_transactions_hold_together(self):
        data = self.generate("600K")
        self.assertGreaterEqual(len(data), 600 * 1024)
        self.assertEqual(data, self.generate("600K"))
        segments = [line.rstrip(b"~").split(b"*") for line in data.split(b"\n") if line]
        starts = [i for i, s in enumerate(segments) if s[0] == b"ST"]
        self.assertGreaterEqual(len(starts), 2)
        self.assertEqual(segments[0][11], b"^")  # a 5010 interchange names its repetition separator
        for start in starts:
            end = next(i for i in range(start, len(segments)) if segments[i][0] == b"SE")
            self.assertEqual(int(segments[end][1]), end - start + 1)
            self.assertGreater(end - start, 11000)
            levels = {}
            for seg in segments[start:end]:
                if seg[0] != b"HL":
                    continue
                number, parent, level = int(seg[1]), seg[2], seg[3]
                self.assertEqual(number, len(levels) + 1)
                expected_parent = {b"20": None, b"22": b"20", b"23": b"22"}[level]
                self.assertEqual(levels.get(int(parent)) if parent else None, expected_parent, seg)
                levels[number] = level
            self.assertEqual(set(levels.values()), {b"20", b"22", b"23"})
        tags = {s[0] for s in segments}
        self.assertTrue({b"CLM", b"SV1", b"DTP", b"REF", b"HI", b"NM1", b"OI", b"PAT", b"NTE"} <= tags, tags)


if __name__ == "__main__":
    unittest.main()
