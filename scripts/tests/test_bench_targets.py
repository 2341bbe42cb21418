"""scripts/bench_targets.py: its figures, its reading of the programs' output, the one-interchange
file it derives and the table's verdicts (nothing here is timed)."""
import os
import pathlib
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
        _, out = bt.run_timed(self.build, ["/bin/sh", "-c", "echo dropped"], keep_output=False)
        self.assertEqual(out, "")
        with self.assertRaisesRegex(bt.Failed, "exit 3: bad input"):
            bt.run_timed(self.build, ["/bin/sh", "-c", "echo bad input >&2; exit 3"])

    def test_runs_without_display_in_folders_of_their_own(self):
        _, out = bt.run_timed(self.build, ["/bin/sh", "-c", 'echo "${DISPLAY:-none} $XDG_CONFIG_HOME"'])
        self.assertEqual(out, "none %s\n" % (pathlib.Path(self.scratch.name) / "home-after" / "config"))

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
    SIZES = {"837": 20.0, "837one": 20.0, "850": 100.0, "orders": 150.0, "small": 22.6}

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
        cells, verdict = self.find(rows, "in process", "837P 5010")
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
        cells, verdict = self.find(rows, "many small", "100,000")
        self.assertEqual(cells[1], "100 MiB (4.42x), 20.0 MB/s")
        self.assertEqual(verdict, "no")

    def test_table_has_a_row_per_target_and_file(self):
        body = bt.rows(self.results(), self.SIZES, ["before", "after"])
        self.assertEqual(len(body), 15)
        text = bt.table(["target", "file", "before", "after", "met?"], body)
        lines = text.split("\n")
        self.assertEqual(lines[1], "|---|---|---|---|---|")
        self.assertEqual(len(lines), 17)
        self.assertTrue(all(line.count(" | ") == 4 for line in lines[2:]), lines)

    def test_table_escapes_bars_in_cells(self):
        text = bt.table(["a", "b", "c"], [("t", "f", ["failed: exit 1: a | b"], "no")])
        self.assertEqual(text.split("\n")[2], "| t | f | failed: exit 1: a \\| b | no |")


if __name__ == "__main__":
    unittest.main()
