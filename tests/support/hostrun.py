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
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

AMOUNT = "root1.Menu_mc.JumpData_mc.FuelMeter_mc.MeterAmount_mc.amount_tf.text"
DATA = "root1.Menu_mc.JumpData_mc.FuelMeter_mc.Data_mc.text_tf.text"
STAR_MAP = "GalaxyStarMapMenu"
LOG_NAME = "Kestrova - SFSE Plugin by Kestrova Project.log"
# Log lines of the plug-in that several drivers look for.
REGISTERED = "Install_Command_KestrovaPapyrusCallback: info: KestrovaRequestCallback command registered."
NOT_HELD = ("HandleOnMenuInterfaceEvent: error: KestrovaMenuOpenCloseEventClass is not registered, "
            "GalaxyStarMapMenu not held.")
_LINE = re.compile(r"^\[\d\d:\d\d:\d\d\.\d\d\d\] \[ *(\d+) *\] \[([TDIWEC])\] (.*)$")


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

    def log_threads(self, text):
        """The thread ids of the log lines that read text."""
        return {thread for thread, entry in parse_log(self.raw_log, threads=True) if entry == text}


def log_path():
    prefix = Path(os.environ["KESTROVA_WINEPREFIX"])
    users = prefix / "drive_c" / "users"
    for user in sorted(users.iterdir()):
        documents = user / "Documents"
        if documents.is_dir() and user.name != "Public":
            return documents / "My Games" / "Starfield" / "SFSE" / "Logs" / LOG_NAME
    raise RuntimeError(f"no Documents folder in {users}")


def parse_log(raw, threads=False):
    """The entries of a log file's bytes: (level letter, text) each, "?" for a line that does not
    begin like an entry (the later lines of a message that holds line feeds); with threads, (the
    thread id, text) each, "?" for such a line."""
    lines = []
    for entry in raw.decode("utf-8", "replace").split("\r\n"):
        if entry:
            match = _LINE.match(entry)
            lines.append((match.group(1 if threads else 2), match.group(3)) if match else ("?", entry))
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


def wine_failed_to_start(returncode, stdout, stderr):
    """Whether a run under Wine is Wine's start-up failure rather than the program's own ending.
    On a loaded machine Wine now and then ends a program with exit code 1 before it has run at
    all, with nothing on either stream (scripts/wine-run). The host prints a line before each of
    its own endings with exit code 1, and it says where it wrote the address library before any
    plug-in runs, so exit code 1 with no output at all can only be that failure."""
    return returncode == 1 and not stdout and not stderr


def run_windows_program(command, **options):
    """subprocess.run of a Windows program under Wine (command begins with wine or wine-run), its
    two streams captured as bytes; a start that Wine failed (wine_failed_to_start) is made once
    more, and stderr says so. Any other ending is the program's own and is never retried."""
    result = subprocess.run(command, capture_output=True, **options)
    if wine_failed_to_start(result.returncode, result.stdout, result.stderr):
        program = re.split(r"[\\/]", str(command[1]))[-1]
        print(f"hostrun: Wine ended {program} with exit code 1 before it printed anything; "
              "starting it once more", file=sys.stderr)
        result = subprocess.run(command, capture_output=True, **options)
    return result


def start_interactive_host(folder, arguments=("-",)):
    """Starts the host in folder reading commands from a pipe (text streams, line buffered) and
    returns the Popen once it has answered a first command, so that a later early end is the
    host's own. A start that Wine failed (wine_failed_to_start) is made once more."""
    for attempt in (1, 2):
        host = subprocess.Popen([os.environ["KESTROVA_WINE_RUN"], os.environ["KESTROVA_HOST"], *arguments],
                                cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, encoding="utf-8", errors="replace",
                                bufsize=1)
        try:
            host.stdin.write("leaks\n")
            host.stdin.flush()
        except BrokenPipeError:
            pass  # it has ended already: what it left on its streams tells why
        first = host.stdout.readline()
        if first:
            return host
        returncode, errors = host.wait(timeout=60), host.stderr.read()
        for stream in (host.stdin, host.stdout, host.stderr):
            try:
                stream.close()
            except BrokenPipeError:
                pass
        if attempt == 2 or not wine_failed_to_start(returncode, first, errors):
            raise AssertionError(f"the host ended before its first answer, exit code {returncode}: {errors}")
        print("hostrun: Wine ended the host with exit code 1 before it printed anything; "
              "starting it once more", file=sys.stderr)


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
        result = run_windows_program(
            [os.environ["KESTROVA_WINE_RUN"], *launcher, host, *arguments],
            cwd=folder, input=stdin, stdin=None if stdin is not None else subprocess.DEVNULL,
            timeout=timeout)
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
