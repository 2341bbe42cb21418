"""scripts/test-failures: a CTest log's failures in brief, the failed tests' names last."""
import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "test-failures")

LOG = """\
Note: Randomizing tests' orders with a seed of 4242 .
[ RUN      ] Good.One
[       OK ] Good.One (1 ms)
[ RUN      ] Bad.Two
/src/engine/tests/x_test.cpp:12: Failure
Expected equality of these values:
  a
    Which is: 1
  b
    Which is: 2
[  FAILED  ] Bad.Two (3 ms)
==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1
READ of size 1 at 0x1 thread T0
[  FAILED  ] Bad.Two (3 ms)
 1 FAILED TEST
"""


class TestFailuresTest(unittest.TestCase):
    def run_on(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".log", delete=False) as f:
            f.write(text)
        try:
            return subprocess.run(["bash", SCRIPT, f.name], capture_output=True, text=True, check=True).stdout
        finally:
            os.unlink(f.name)

    def test_places_seed_and_names_with_the_names_last(self):
        lines = self.run_on(LOG).splitlines()
        self.assertIn("/src/engine/tests/x_test.cpp:12: Failure", lines)
        self.assertIn("Expected equality of these values:", lines)
        self.assertIn("==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1", lines)
        self.assertTrue(any("seed of 4242" in line for line in lines))
        self.assertEqual(lines[-1], "[  FAILED  ] Bad.Two")  # once, without its time
        self.assertEqual(lines.count("[  FAILED  ] Bad.Two"), 1)

    def test_a_clean_log_prints_only_the_heading(self):
        self.assertEqual(self.run_on("[  PASSED  ] 3 tests.\n").splitlines(), ["---- failures, in brief ----"])

    def test_a_missing_log_is_an_error(self):
        result = subprocess.run(["bash", SCRIPT, "/nonexistent/LastTest.log"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot read", result.stderr)


if __name__ == "__main__":
    unittest.main()
