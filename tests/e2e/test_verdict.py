"""The closing line of scripts/test.sh, scripts/verdict.py, over results folders as the test command
leaves them: every stage passing, a failing item, a JUnit report with a failure, a stage in which
nothing ran, a stage number with no results at all. Runs no Windows program."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

VERDICT = Path(__file__).resolve().parents[2] / "scripts" / "verdict.py"


def junit(*cases):
    """A ctest JUnit report of (name, passed) cases."""
    body = "".join(
        f'<testcase name="{name}" classname="{name}" time="0.1" status="run"/>' if passed else
        f'<testcase name="{name}" classname="{name}" time="0.1" status="fail"><failure message="Failed"/></testcase>'
        for name, passed in cases)
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="x" tests="{len(cases)}">{body}</testsuite>\n'


BUILDS = "passed Windows build (clang)\npassed Kestrova.dll (GCC)\n"
FUZZ = "passed fuzz_address_library\npassed fuzz_float_text\n"

# name: (the folder's files, the exit code, the line printed)
CASES = {
    "every stage passing": (
        {"01-builds.txt": BUILDS,
         "02-Windows_tests.txt": "", "02-Windows_tests.xml": junit(("A.One", True), ("A.Two", True)),
         "03-builds.txt": "passed native build (AddressSanitizer, UBSan)\n",
         "04-fuzz_targets.txt": FUZZ},
        0, "test: passed: builds 3 passed; Windows tests 2 passed; fuzz targets 2 passed"),
    "a failing item": (
        {"01-builds.txt": "passed Windows build (clang)\nfailed Kestrova.dll (GCC)\n",
         "02-reproducibility.txt": "passed Kestrova.dll from another folder\n"},
        1, "test: FAILED: builds 1 passed, 1 failed; reproducibility 1 passed; failing: Kestrova.dll (GCC)"),
    "a JUnit report with a failure": (
        {"01-builds.txt": BUILDS,
         "02-native_tests.txt": "", "02-native_tests.xml": junit(("A.One", True), ("A.Two", False), ("B.One", True))},
        1, "test: FAILED: builds 2 passed; native tests 2 passed, 1 failed; failing: A.Two"),
    "a stage whose runner broke after its report": (
        {"01-native_tests.txt": "failed native_tests runner (exit 8)\n",
         "01-native_tests.xml": junit(("A.One", True))},
        1, "test: FAILED: native tests 1 passed, 1 failed; failing: native_tests runner (exit 8)"),
    "a stage in which nothing ran": (
        {"01-builds.txt": BUILDS, "02-fuzz_targets.txt": "", "03-ThreadSanitizer_tests.txt": "",
         "03-ThreadSanitizer_tests.xml": junit()},
        1, "test: FAILED: builds 2 passed; fuzz targets 0 passed, 1 failed; ThreadSanitizer tests 0 passed, 1 failed; "
           "failing: fuzz targets: nothing ran, ThreadSanitizer tests: nothing ran"),
    "a stage with no results": (
        {"01-builds.txt": BUILDS, "03-fuzz_targets.txt": FUZZ},
        1, "test: FAILED: builds 2 passed; stage 2 0 passed, 1 failed; fuzz targets 2 passed; failing: stage 2: nothing ran"),
    "no stage at all": (
        {}, 1, "test: FAILED: no stage ran"),
}


class Verdict(unittest.TestCase):
    def test_results_folders(self):
        for name, (files, code, line) in CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="verdict-") as temp:
                for file_name, text in files.items():
                    (Path(temp) / file_name).write_text(text, encoding="utf-8")
                run = subprocess.run([sys.executable, str(VERDICT), temp], capture_output=True, text=True, timeout=60)
                self.assertEqual((run.stdout, run.stderr, run.returncode), (line + "\n", "", code))


if __name__ == "__main__":
    unittest.main()
