"""scripts/run-sample: -j N sets how many compilers its build runs; a bad N is refused."""
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "run-sample")


class RunSampleJobsTest(unittest.TestCase):
    def setUp(self):
        # A tree of its own: run-sample, a set-up that does nothing, and a cmake on the PATH that
        # notes its arguments and fails the build (so nothing is built and nothing runs).
        self.root = tempfile.mkdtemp(prefix="run-sample-")
        os.makedirs(os.path.join(self.root, "scripts"))
        os.makedirs(os.path.join(self.root, "bin"))
        shutil.copy(SCRIPT, os.path.join(self.root, "scripts", "run-sample"))
        with open(os.path.join(self.root, "scripts", "setup"), "w") as f:
            f.write("exit 0\n")
        self.calls = os.path.join(self.root, "cmake-calls")
        cmake = os.path.join(self.root, "bin", "cmake")
        with open(cmake, "w") as f:
            f.write('#!/bin/sh\necho "$*" >> "%s"\ncase "$1" in --build) exit 7 ;; esac\nexit 0\n' % self.calls)
        os.chmod(cmake, stat.S_IRWXU)

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_sample(self, *args):
        env = dict(os.environ, PATH=os.path.join(self.root, "bin") + os.pathsep + os.environ["PATH"])
        return subprocess.run(["bash", os.path.join(self.root, "scripts", "run-sample"), *args],
                              env=env, capture_output=True, text=True, timeout=60)

    def build_line(self):
        with open(self.calls) as f:
            return [line.strip() for line in f if line.startswith("--build")][0]

    def test_jobs_reach_the_build(self):
        for args, jobs in ((["-j", "3"], "3"), (["-j2"], "2"), (["-j", "1", "order.edi"], "1")):
            with self.subTest(args=args):
                if os.path.exists(self.calls):
                    os.remove(self.calls)
                result = self.run_sample(*args)
                self.assertEqual(result.returncode, 7, result.stderr)
                self.assertEqual(self.build_line(), "--build build -j %s --target tarnix" % jobs)

    def test_without_jobs_every_core_builds(self):
        result = self.run_sample()
        self.assertEqual(result.returncode, 7, result.stderr)
        self.assertEqual(self.build_line(), "--build build -j %d --target tarnix" % len(os.sched_getaffinity(0)))

    def test_a_bad_number_is_refused_before_anything_runs(self):
        for args in (["-j"], ["-j", "x"], ["-j0"], ["-j", "-3"]):
            with self.subTest(args=args):
                result = self.run_sample(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("-j needs a number of jobs", result.stderr)
                self.assertFalse(os.path.exists(self.calls))


if __name__ == "__main__":
    unittest.main()
