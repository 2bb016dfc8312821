"""The launcher of the GoogleTest programs, scripts/wine-run --retry-silent-start, and the Python driver of the
host (tests/support/hostrun.py), against a stand-in `wine` that ends each start as a plan says:
only exit code 1 with no output at all is taken for Wine's start-up failure and started once
more; anything a program printed, or any other exit code, is the program's own and is never
retried."""
import contextlib
import os
import subprocess
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import hostrun

ROOT = Path(__file__).resolve().parents[2]
WINE_RUN = ROOT / "scripts" / "wine-run"

# Each start of the stand-in takes the next line of the plan: "EXIT_CODE TEXT..." (TEXT, when
# given, goes to the stream it names first: out: or err:), and counts itself in starts.
STAND_IN_WINE = """#!/bin/sh
plan="$STAND_IN_DIR/plan"; starts="$STAND_IN_DIR/starts"
echo "$*" >>"$starts"
line=$(sed -n "$(wc -l <"$starts")p" "$plan")
code=${line%% *}; text=${line#"$code"}; text=${text# }
case "$text" in
  out:*) echo "${text#out:}" ;;
  err:*) echo "${text#err:}" >&2 ;;
esac
exit "$code"
"""


@contextlib.contextmanager
def stand_in_wine(plan):
    """A folder with the stand-in wine and its plan; yields (wine, a function giving the starts)."""
    with tempfile.TemporaryDirectory(prefix="stand-in-wine-") as temp:
        folder = Path(temp)
        wine = folder / "wine"
        wine.write_text(STAND_IN_WINE)
        wine.chmod(0o755)
        (folder / "plan").write_text("".join(line + "\n" for line in plan))
        starts = folder / "starts"
        with mock.patch.dict(os.environ, STAND_IN_DIR=str(folder)):
            yield wine, lambda: starts.read_text().splitlines() if starts.exists() else []


class GTestLauncher(unittest.TestCase):
    def launch(self, plan, gtest=True):
        with stand_in_wine(plan) as (wine, started):
            env = dict(os.environ, PATH=f"{wine.parent}:{os.environ['PATH']}",
                       KESTROVA_WINEPREFIX=str(wine.parent / "prefix"))
            arguments = ["--retry-silent-start"] if gtest else []
            run = subprocess.run(["sh", str(WINE_RUN), *arguments, "tests.exe", "--gtest_filter=A.B"],
                                 env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=60)
            return run, started()

    def test_only_a_silent_exit_code_one_is_started_once_more(self):
        cases = [
            # plan, exit code, starts, retried
            (["1", "0 out:[  PASSED  ] 1 test."], 0, 2, True),
            (["1", "1"], 1, 2, True),  # once more at most
            (["1", "1 out:[  FAILED  ] A.B"], 1, 2, True),  # the second run's failure stands
            (["1 out:[  FAILED  ] A.B", "0"], 1, 1, False),  # a test failure is never retried
            (["1 err:unknown file: error: C++ exception", "0"], 1, 1, False),
            (["3", "0"], 3, 1, False),  # another exit code: the program's own
            (["0", "0"], 0, 1, False),
        ]
        for plan, code, starts, retried in cases:
            with self.subTest(plan=plan):
                run, started = self.launch(plan)
                self.assertEqual(run.returncode, code, run.stderr)
                self.assertEqual(len(started), starts)
                self.assertTrue(all(start == "tests.exe --gtest_filter=A.B" for start in started))
                said = "before printing anything, a Wine start-up failure; starting it once more"
                self.assertEqual(said in run.stderr, retried, run.stderr)

    def test_what_the_program_printed_is_passed_on(self):
        run, _ = self.launch(["1", "0 out:[  PASSED  ] 1 test."])
        self.assertEqual(run.stdout, "[  PASSED  ] 1 test.\n")
        run, _ = self.launch(["1 err:unknown file: error: C++ exception"])
        self.assertIn("unknown file: error: C++ exception", run.stdout + run.stderr)

    def test_without_the_gtest_option_nothing_is_retried(self):
        run, started = self.launch(["1", "0"], gtest=False)
        self.assertEqual((run.returncode, len(started)), (1, 1))
        self.assertEqual(run.stderr, "")


class HostDriver(unittest.TestCase):
    """The host's runs in the Python driver follow the launcher's rule, with the streams apart."""

    def test_only_a_silent_exit_code_one_is_started_once_more(self):
        cases = [
            # plan, exit code, stdout, stderr, starts
            (["1", "0 out:sfse: loaded"], 0, b"sfse: loaded\n", b"", 2),
            (["1", "1"], 1, b"", b"", 2),  # once more at most
            (["1 err:x.txt:1: error: bad", "0"], 1, b"", b"x.txt:1: error: bad\n", 1),
            (["4", "0"], 4, b"", b"", 1),
        ]
        for plan, code, stdout, stderr, starts in cases:
            with self.subTest(plan=plan), stand_in_wine(plan) as (wine, started):
                run = hostrun.run_windows_program([str(wine), "Starfield.exe"], stdin=subprocess.DEVNULL,
                                                  timeout=60)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (code, stdout, stderr))
                self.assertEqual(started(), ["Starfield.exe"] * starts)

    def test_an_interactive_host_is_started_once_more_only_when_wine_failed_it(self):
        with stand_in_wine(["1", "0 out:leaks: none"]) as (wine, started), \
                mock.patch.dict(os.environ, KESTROVA_WINE_RUN=str(wine), KESTROVA_HOST="Starfield.exe"), \
                tempfile.TemporaryDirectory() as folder:
            host = hostrun.start_interactive_host(folder)
            self.assertEqual(host.wait(timeout=60), 0)
            host.stdin.close()
            host.stdout.close()
            host.stderr.close()
            self.assertEqual(started(), ["Starfield.exe -"] * 2)
        with stand_in_wine(["1 err:host: error: no stub", "0 out:leaks: none"]) as (wine, started), \
                mock.patch.dict(os.environ, KESTROVA_WINE_RUN=str(wine), KESTROVA_HOST="Starfield.exe"), \
                tempfile.TemporaryDirectory() as folder:
            with self.assertRaisesRegex(AssertionError, "exit code 1: host: error: no stub"):
                hostrun.start_interactive_host(folder)
            self.assertEqual(started(), ["Starfield.exe -"])


if __name__ == "__main__":
    unittest.main()
