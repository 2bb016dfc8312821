"""The main job and the manual's dry run, as a modder runs them: the session script on a copy of the
checkout (started with sh, with the programs already built), and the example scenario in the host
with the recipe of host/README.md. Both must print what their page shows (the main job README.md,
the dry run host/README.md), and the main job must write nothing outside build/."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from hostrun import run_host

ROOT = Path(__file__).resolve().parents[2]
# The Kestrova.ini of the manual's dry run and of the main job: the player switched cancels off.
EDITED_INI = b"[Papyrus]\r\nsScriptName=KestrovaReceiverScript\r\n[Events]\r\nbOnCancel=0\r\n"


def readme_block(after, page="README.md"):
    """The indented block of page (README.md, or host/README.md) that follows the first line holding
    `after`, its lines without the indentation."""
    lines = (ROOT / page).read_text(encoding="utf-8").splitlines()
    start = next(i for i, line in enumerate(lines) if after in line)
    block = []
    for line in lines[start + 1:]:
        if line.startswith("    "):
            block.append(line[4:])
        elif block and line.strip():
            break
    while block and not block[-1].strip():
        block.pop()
    return block


def assert_lines_as_shown(test, actual, shown):
    """actual equals the page's lines shown, where "..." in a shown line stands for any text and
    the game folder's own name (the README's build\\dry-run, a test's scratch folder) for any."""
    test.assertEqual(len(actual), len(shown), "\n".join(actual))
    for got, expected in zip(actual, shown):
        pattern = ".*".join(re.escape(part) for part in expected.split("..."))
        pattern = pattern.replace(re.escape("\\build\\dry-run\\"), r"\\.*\\")
        test.assertRegex(got, "^" + pattern + "$")


def tracked_files(folder):
    """Every file below folder outside build/ and .git, relative to it."""
    files = set()
    for path in folder.rglob("*"):
        relative = path.relative_to(folder)
        if relative.parts[0] in ("build", ".git") or not (path.is_file() or path.is_symlink()):
            continue
        files.add(relative.as_posix())
    return files


def copy_checkout(target):
    """The checkout's own files (git's list when it is a git checkout), without any build tree."""
    listed = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True)
    if listed.returncode == 0 and listed.stdout:
        names = [name for name in listed.stdout.decode().split("\0") if name]
    else:
        names = [name for name in tracked_files(ROOT) if not name.startswith("build")]
    for name in names:
        source = ROOT / name
        if source.is_file():
            (target / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, target / name)


class MainJob(unittest.TestCase):
    def test_the_session_writes_only_below_build_and_prints_the_readme_calls(self):
        with tempfile.TemporaryDirectory(prefix="kestrova-checkout-", dir=os.environ.get("KESTROVA_E2E_TMP")) as temp:
            checkout = Path(temp) / "checkout"
            checkout.mkdir()
            copy_checkout(checkout)
            programs = checkout / "build" / "bin"
            programs.mkdir(parents=True)
            host = Path(os.environ["KESTROVA_HOST"])
            for program in (host, host.parent / "steam_api64.dll", Path(os.environ["KESTROVA_PLUGIN"])):
                shutil.copy2(program, programs / program.name)
            before = tracked_files(checkout)

            # The copy's own Wine prefix (build/wineprefix, made on first use): the script stops its
            # wineserver at the end, which must not be the one of the other tests.
            environment = {name: value for name, value in os.environ.items()
                           if not name.startswith(("KESTROVA_", "WINE"))}
            environment["KESTROVA_SKIP_BUILD"] = "1"
            session = subprocess.run(["sh", "scripts/session.sh"], cwd=checkout, env=environment,
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
            self.assertEqual(session.returncode, 0, session.stdout + session.stderr)
            self.assertEqual(tracked_files(checkout), before)

            # All it prints after the build (here none) and the prefix's making, as the README shows it.
            printed = session.stdout.splitlines()
            shown = [line for line in printed[printed.index("== Kestrova.ini before the session"):] if line.strip()]
            assert_lines_as_shown(self, shown, readme_block("After the build's own lines it"))
            self.assertTrue((checkout / "build" / "star-map-session" / "host-output.txt").is_file())
            log_line = next(line for line in printed if line.startswith("== Plug-in log file: "))
            self.assertRegex(log_line, r'^== Plug-in log file: ".*/Kestrova - SFSE Plugin by Kestrova Project\.log"$')


class DryRun(unittest.TestCase):
    def test_the_example_session_prints_what_the_readme_shows(self):
        scenario = (ROOT / "examples" / "star-map-session.txt").read_text(encoding="utf-8").splitlines()
        receiver = (ROOT / "examples" / "KestrovaReceiverScript.psc").read_bytes()
        run = run_host(scenario, options=["--receiver", "KestrovaReceiverScript.psc"], ini=EDITED_INI,
                       files={"KestrovaReceiverScript.psc": receiver})
        self.assertEqual(run.returncode, 0, run.stderr)
        # What a terminal shows: the host's and the script extender's lines (standard error) come
        # before anything the scenario makes the game print.
        assert_lines_as_shown(self, run.stderr.splitlines() + run.stdout, readme_block("The dry run prints", "host/README.md"))
        # The example's comments promise a cancel forwarded before the save and none after it.
        cancels = [line for line in run.papyrus() if ".OnCancel " in line]
        self.assertEqual(len(cancels), 1, run.stdout)


if __name__ == "__main__":
    unittest.main()
