"""The one driver of the stand-in host for the end-to-end, fault and host tests: runs Starfield.exe
with plug-ins (by default the real Kestrova.dll) in a game folder of its own and collects what the
run left: standard output and error, the plug-in's log file and the settings file.

Paths come from the environment that ctest sets (tests/CMakeLists.txt, KESTROVA_HOST_TEST_ENV):
KESTROVA_HOST (Starfield.exe), KESTROVA_PLUGIN (Kestrova.dll), KESTROVA_BIN (the build's program
folder, where the test plug-ins are), KESTROVA_WINE_RUN (scripts/wine-run), KESTROVA_WINEPREFIX (the
prefix whose Documents folder holds the log) and KESTROVA_E2E_TMP (where game folders are made)."""

import os
import re
import shutil
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

AMOUNT = "root1.Menu_mc.JumpData_mc.FuelMeter_mc.MeterAmount_mc.amount_tf.text"
DATA = "root1.Menu_mc.JumpData_mc.FuelMeter_mc.Data_mc.text_tf.text"
STAR_MAP = "GalaxyStarMapMenu"
LOG_NAME = "Kestrova - SFSE Plugin by Kestrova Project.log"
_LINE = re.compile(r"^\[\d\d:\d\d:\d\d\.\d\d\d\] \[[ \d]+\] \[([TDIWEC])\] (.*)$")


def star_map(amount, data):
    """Scenario lines that open the star map with the fuel meter showing amount and data."""
    return [f"show {STAR_MAP}",
            f"var {STAR_MAP} {AMOUNT} string {amount}",
            f"var {STAR_MAP} {DATA} string {data}"]


@dataclass
class Run:
    returncode: int
    stdout: list
    stderr: str
    log: list                      # (level letter, text) per log line
    ini: bytes = None              # Kestrova.ini after the run, None when absent (or not a file)
    raw_log: bytes = b""
    inspected: object = None       # what the inspect callback of run_host returned
    raw_stdout: bytes = b""

    def papyrus(self):
        return [line for line in self.stdout if line.startswith("papyrus: ")]

    def log_texts(self):
        return [text for _, text in self.log]


def log_path():
    prefix = Path(os.environ["KESTROVA_WINEPREFIX"])
    users = prefix / "drive_c" / "users"
    for user in sorted(users.iterdir()):
        documents = user / "Documents"
        if documents.is_dir() and user.name != "Public":
            return documents / "My Games" / "Starfield" / "SFSE" / "Logs" / LOG_NAME
    raise RuntimeError(f"no Documents folder in {users}")


def parse_log(raw):
    """The entries of a log file's bytes: (level letter, text) each, "?" for a line that does not
    begin like an entry (the later lines of a message that holds line feeds)."""
    lines = []
    for entry in raw.decode("utf-8", "replace").split("\r\n"):
        if entry:
            match = _LINE.match(entry)
            lines.append((match.group(1), match.group(2)) if match else ("?", entry))
    return lines


def make_game_folder(ini=None, files=None, plugins=None):
    """A fresh game folder with plug-ins in Data\\SFSE\\Plugins. ini: bytes of a Kestrova.ini to put
    there, or None for none; files: more files for the game folder, name to bytes; plugins: the
    DLLs to put there (paths, or names of DLLs in KESTROVA_BIN), by default Kestrova.dll."""
    folder = Path(tempfile.mkdtemp(prefix="kestrova-e2e-", dir=os.environ.get("KESTROVA_E2E_TMP")))
    plugin_folder = folder / "Data" / "SFSE" / "Plugins"
    plugin_folder.mkdir(parents=True)
    if plugins is None:
        shutil.copy(os.environ["KESTROVA_PLUGIN"], plugin_folder / "Kestrova.dll")
    for plugin in plugins or []:
        shutil.copy(Path(os.environ["KESTROVA_BIN"]) / plugin, plugin_folder)
    for name, data in (files or {}).items():
        (folder / name).write_bytes(data)
    if ini is not None:
        (plugin_folder / "Kestrova.ini").write_bytes(ini)
    return folder


def windows_path(path):
    """A Linux path as Windows programs under Wine name it."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def run_host(scenario, options=(), ini=None, files=None, prepare=None, inspect=None, launcher=(),
             plugins=None, stdin=None, scenario_name="scenario.txt", timeout=120):
    """Runs a scenario in a fresh game folder (see make_game_folder for ini, files and plugins).
    scenario: a list of lines, a text written as it stands, or None for no scenario file (the
    host then reads standard input: stdin, bytes, or the null device). prepare(folder), if given,
    runs before the host, inspect(folder) after it; what inspect returns is kept in Run.inspected.
    launcher: a Windows program and its arguments that start the host (given its Windows path and
    arguments after them), in the game folder. Kestrova.dll's log file is removed before and read
    after the run only when Kestrova.dll is among the plug-ins (those runs hold the ctest lock
    kestrova-game). Returns a Run."""
    folder = make_game_folder(ini, files, plugins)
    try:
        plugin_folder = folder / "Data" / "SFSE" / "Plugins"
        if prepare:
            prepare(folder)
        log = log_path() if plugins is None else None
        if log and log.is_file():
            log.unlink()
        arguments = list(options)
        if scenario is not None:
            text = scenario if isinstance(scenario, str) else "\n".join(scenario) + "\n"
            (folder / scenario_name).write_bytes(text.encode("utf-8"))
            arguments.append(scenario_name)
        host = windows_path(os.environ["KESTROVA_HOST"]) if launcher else os.environ["KESTROVA_HOST"]
        result = subprocess.run(
            [os.environ["KESTROVA_WINE_RUN"], *launcher, host, *arguments],
            cwd=folder, input=stdin, stdin=None if stdin is not None else subprocess.DEVNULL,
            capture_output=True, timeout=timeout)
        raw = log.read_bytes() if log and log.is_file() else b""
        lines = parse_log(raw)
        ini_file = plugin_folder / "Kestrova.ini"
        inspected = inspect(folder) if inspect else None
        return Run(result.returncode,
                   result.stdout.decode("utf-8", "replace").splitlines(),
                   result.stderr.decode("utf-8", "replace"),
                   lines,
                   ini_file.read_bytes() if ini_file.is_file() else None,
                   raw,
                   inspected,
                   result.stdout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
