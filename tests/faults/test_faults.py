"""The fault matrix, end to end: the real Kestrova.dll in the stand-in host under each fault the
host can stage (its switches, menus without movie or root) and each bad file a player can leave
(an unopenable log file, a settings file that is a folder, holds binary junk, very long lines or
duplicate keys, or changes between a thousand saves). Every case checks that the game runs to the
end of its scenario, that no file is lost or changed, and that the log says what happened. The
one kind of fault that ends the game is a missing or damaged address library: those cases check
the fatal report instead (the box, the exit code, the log's last line)."""

import os
import re
import shutil
import struct
import subprocess
import time
import unittest
from pathlib import Path

from hostrun import (AMOUNT, DATA, NOT_HELD, REGISTERED, STAR_MAP, log_path, make_game_folder, parse_log,
                     run_host, star_map, start_interactive_host, windows_path)

I, W, E = "I", "W", "E"
CANCEL = "papyrus: KestrovaReceiverScript.OnCancel 75.000000 12.500000"
REPLY = "papyrus: KestrovaReceiverScript.OnRequestedCallback 12.500000"
NO_LEAKS = "leaks: game strings 0, GFx values 0, managed strings 0"
RELOADING = "SaveLoadEvent   -->   Event received.  bIsMainMenuOpen = [0]. bIsPauseMenuOpen [0]. Reloading settings..."
# A player's file as a player writes it: comments, LF line ends, blanks around the equals sign.
PLAYER_INI = (b"; my settings\n[Papyrus]\nsScriptName = KestrovaReceiverScript\n\n"
              b"[Events]\nbOnCancel = 1\nbOnClearRoute=0\n")
# Every scenario ends the same way: a save, the events, a request, the counters.
TAIL = ["event SaveLoadEvent", "event StarMapMenu_OnCancel", "event StarMapMenu_OnClearRoute",
        "console KestrovaRequestCallback maxfuelrange", "leaks"]


def loaded(key, value):
    return f"Kestrova   -->   ReloadSettings: loaded {key} -> {value}"


class FaultTestCase(unittest.TestCase):
    def assertRanToTheEnd(self, run):
        """Exit code 0, the closing counters at zero, no exception or misuse reported by the game."""
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout[-1], NO_LEAKS)
        self.assertNotIn("game: error:", run.stderr)
        self.assertFalse([text for _, text in run.log if "stopped by an exception" in text])


class FaultSwitches(FaultTestCase):
    """Each host fault switch with the player's file present: what still works, the one line that
    names the fault, and the file left byte for byte."""

    CLEAR = "papyrus: KestrovaReceiverScript.OnClearRoute 75.000000 12.500000"
    CASES = [
        # options, the fault's log entries, the Papyrus calls the tail makes, whether the save
        # reloads the file (bOnClearRoute=0 then holds)
        (["--no-messaging"],
         [(E, "SFSEPlugin_Load: error: messaging interface is nullptr, HandleOnPostDataLoad not registered.")],
         [], False),
        (["--refuse-listener"], [(E, "Failed to register messaging listener for SFSE")], [], False),
        (["--no-menu-interface"],
         [(E, "SFSEPlugin_Load: error: menu interface is nullptr, HandleOnMenuInterfaceEvent not registered.")],
         ["papyrus: KestrovaReceiverScript.OnCancel -1 -1",
          "papyrus: KestrovaReceiverScript.OnRequestedCallback -1"], True),
        (["--interface-version", "9"], [(W, "interface definition is out of date")], [CANCEL, REPLY], True),
        # Without the UI object neither menu can be asked about: the save reloads nothing. No
        # closing event would reach the plug-in, so the star map is not held and reads as closed.
        (["--no-ui"],
         [(E, "HandleOnPostDataLoad: error: GameUI is nullptr, KestrovaMenuOpenCloseEventClass not registered."),
          (E, NOT_HELD),
          (E, "SaveLoadEvent   -->   the UI object is missing; settings not reloaded.")],
         ["papyrus: KestrovaReceiverScript.OnCancel -1 -1", "papyrus: KestrovaReceiverScript.OnClearRoute -1 -1",
          "papyrus: KestrovaReceiverScript.OnRequestedCallback -1"], False),
        (["--no-SetSubgraphToDebug"],
         [(E, "Install_Command_KestrovaPapyrusCallback: error: KestrovaRequestCallback command couldn't be registered.")],
         [CANCEL], True),
    ]

    def test_each_switch(self):
        for options, entries, calls, reloads in self.CASES:
            with self.subTest(options=options):
                run = run_host(["boot", *star_map("75", "12.5 LY"), *TAIL], options=options, ini=PLAYER_INI)
                self.assertRanToTheEnd(run)
                for entry in entries:
                    self.assertIn(entry, run.log)
                self.assertEqual(run.papyrus(), calls)
                self.assertEqual(run.ini, PLAYER_INI)
                self.assertEqual(RELOADING in run.log_texts(), reloads, run.log_texts())


class Movies(FaultTestCase):
    """A star map without movie, or with a movie without root: both readings fail, each with its
    two lines, and the receiver gets -1 for them."""

    def test_no_movie_and_no_root(self):
        for fault in ("nomovie", "noroot"):
            with self.subTest(fault=fault):
                run = run_host(["boot", f"{fault} {STAR_MAP}", *star_map("75", "12.5 LY"), *TAIL], ini=PLAYER_INI)
                self.assertRanToTheEnd(run)
                self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel -1 -1",
                                                 "papyrus: KestrovaReceiverScript.OnRequestedCallback -1"])
                # Two readings for each of the two events (OnClearRoute is off), one for the request.
                root_lines = [(E, "GetMenuRoot: error: theMenu.root couldn't be found."),
                              (E, "GetAS3VariableAsString   -->   menuRoot is nullptr.")]
                texts = run.log
                self.assertEqual(sum(1 for i in range(len(texts) - 1) if texts[i:i + 2] == root_lines), 5)
                self.assertEqual(run.ini, PLAYER_INI)


class GameFaultsInsideReads(FaultTestCase):
    """A fault the game raises inside a star map read (in its variable query, or in the release of
    the value it handed out), caught by the game above the plug-in where it called the plug-in:
    the unwind skips the plug-in's destructors, yet the read is let go, so the next close of the
    star map returns and a later star map is read as before. A read left counted makes that close
    wait forever: the run is given a short time and fails with a clear message instead of hanging."""

    # How long a run may take: a few seconds suffice, a close that waits forever takes them all.
    TIMEOUT = 30
    FAULTS = [("getvariable av", "0xC0000005"), ("getvariable cxx", "0xE06D7363"), ("release av", "0xC0000005")]
    # Where the read happens, and the call the game catches the fault in.
    READS = [("event StarMapMenu_OnCancel", "ProcessEvent of StarMapMenu_OnCancel"),
             ("console KestrovaRequestCallback fuelconsumption", "the command handler of KestrovaRequestCallback"),
             ("on script1 console KestrovaRequestCallback fuelconsumption",
              "the command handler of KestrovaRequestCallback")]

    def test_a_fault_caught_above_a_read_lets_the_star_map_close(self):
        for fault, code in self.FAULTS:
            for read, call in self.READS:
                with self.subTest(fault=fault, read=read):
                    site = fault.split()[0]
                    scenario = ["boot", *star_map("75", "12.5 LY"), f"fault {fault}", read, f"fault {site} off",
                                f"on interface hide {STAR_MAP}", *star_map("35", "30 LY"),
                                "event StarMapMenu_OnCancel", "console KestrovaRequestCallback maxfuelrange", "leaks"]
                    try:
                        run = run_host(scenario, timeout=self.TIMEOUT)
                    except subprocess.TimeoutExpired:
                        self.fail(f"the host did not end within {self.TIMEOUT} s: the star map's close waits for "
                                  f"the read that the caught fault ({fault}, in {call}) left counted")
                    self.assertRanToTheEnd(run)
                    caught = [line for line in run.stderr.splitlines() if line.startswith("game: caught")]
                    self.assertEqual(caught, [f"game: caught exception {code} raised inside a plug-in call ({call})"])
                    # The faulting read forwarded nothing; the later star map is read as it is.
                    self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel 35.000000 30.000000",
                                                     "papyrus: KestrovaReceiverScript.OnRequestedCallback 30.000000"])
                    texts = run.log_texts()
                    self.assertIn("MenuOpenCloseEvent: GalaxyStarMapMenu variable cleared.", texts)
                    # The plug-in swallowed nothing: no handler of its own saw the game's fault.
                    self.assertFalse([text for text in texts if "failed" in text], texts)


class LogFile(FaultTestCase):
    """A folder where the log file should be: the file cannot be opened. The plug-in goes on with
    the debugger output alone, says so there first, and the folder keeps what it holds."""

    def test_a_folder_in_the_log_files_place(self):
        log = log_path()
        if log.is_file():
            log.unlink()
        elif log.is_dir():  # left by a run that was stopped half-way
            shutil.rmtree(log)
        log.mkdir(parents=True)
        keep = log / "keep.txt"
        keep.write_bytes(b"the player's own file\r\n")
        output = []

        def read_debug_output(folder):
            capture = folder / "debug-output.txt"
            output.append(capture.read_bytes() if capture.is_file() else b"")

        try:
            run = run_host(["boot", *star_map("75", "12.5 LY"), *TAIL], ini=PLAYER_INI,
                           launcher=[os.environ["KESTROVA_DEBUG_CAPTURE"], "debug-output.txt"],
                           inspect=read_debug_output)
            self.assertTrue(log.is_dir())
            self.assertEqual(keep.read_bytes(), b"the player's own file\r\n")
            self.assertEqual(sorted(p.name for p in log.iterdir()), ["keep.txt"])
        finally:
            shutil.rmtree(log)
        self.assertRanToTheEnd(run)
        self.assertEqual(run.log, [])
        self.assertEqual(run.papyrus(), [CANCEL, REPLY])
        self.assertEqual(run.ini, PLAYER_INI)
        entries = parse_log(output[0])
        self.assertEqual(entries[0][0], E)
        self.assertRegex(entries[0][1], r"^SetUpLog: failed to open the log file: .+; the log goes to the "
                                        r"debugger output only$")
        self.assertIn((I, REGISTERED), entries)
        self.assertIn((I, RELOADING), entries)

    def test_the_debugger_output_holds_the_same_entries_as_the_file(self):
        # The capture itself: with the log file fine, both sinks carry the same entries.
        output = []

        def read_debug_output(folder):
            output.append((folder / "debug-output.txt").read_bytes())

        run = run_host(["boot", *TAIL], launcher=[os.environ["KESTROVA_DEBUG_CAPTURE"], "debug-output.txt"],
                       inspect=read_debug_output)
        self.assertRanToTheEnd(run)
        self.assertIn((I, REGISTERED), run.log)
        self.assertEqual(parse_log(output[0]), run.log)


class SettingsFiles(FaultTestCase):
    """Settings files a player should not have but may: the game runs on, the reload takes what it
    can (defaults for the rest), and the file or folder is left exactly as it was."""

    LONG_NAME = "R" * 300
    CASES = [
        # name, the file's bytes, entries the reload must log
        ("binary junk", bytes(range(256)) * 4 + b"\x00\xff\xfe\r\n[Events]\x00bOnCancel=0\r\n\x1a\x80\x81",
         [loaded("sScriptName", "KestrovaReceiverScript")]),
        ("a UTF-16 byte order mark before junk", b"\xff\xfe" + bytes(range(1, 200)) * 3,
         [loaded("sScriptName", "KestrovaReceiverScript")]),
        ("a NUL inside a value", b"[Papyrus]\r\nsScriptName=Other\x00Receiver\r\n[Events]\r\nbOnCancel=0\r\n", []),
        ("very long lines",
         b"; " + b"x" * 100000 + b"\r\n[Papyrus]\r\nsScriptName=" + LONG_NAME.encode() + b"\r\n[Events]\r\n"
         + b"bOnCancel=" + b"0" * 100000 + b"\r\n" + b"bOnClearRoute=0\r\n",
         [loaded("sScriptName", LONG_NAME[:254]), loaded("bOnCancel", "true"), loaded("bOnClearRoute", "false")]),
        ("a section name of 100,000 bytes", b"[" + b"E" * 100000 + b"]\r\nbOnCancel=0\r\n",
         [loaded("bOnCancel", "true")]),
        ("duplicate keys and sections",
         b"[Events]\r\nbOnCancel=0\r\nbOnCancel=1\r\n[Papyrus]\r\nsScriptName=First\r\n"
         b"[Events]\r\nbOnClearRoute=0\r\n[Papyrus]\r\nsScriptName=Second\r\n", []),
    ]

    def test_bad_files_are_read_as_far_as_they_go_and_left_alone(self):
        for name, data, entries in self.CASES:
            with self.subTest(name=name):
                run = run_host(["boot", *star_map("75", "12.5 LY"), *TAIL], ini=data)
                self.assertRanToTheEnd(run)
                self.assertEqual(run.ini, data)
                texts = run.log_texts()
                self.assertIn(RELOADING, texts)
                for entry in entries:
                    self.assertIn(entry, texts)
                # What the reload logged is what the events then do.
                script = next(t for t in texts if t.startswith(loaded("sScriptName", "")))[len(loaded("sScriptName", "")):]
                cancel = loaded("bOnCancel", "true") in texts
                clear = loaded("bOnClearRoute", "true") in texts
                calls = [c for c in run.stdout if c.startswith("> CGF ")]
                self.assertEqual(calls, [f'> CGF "{script}.OnCancel" 75.000000 12.500000'] * cancel
                                 + [f'> CGF "{script}.OnClearRoute" 75.000000 12.500000'] * clear
                                 + [f'> CGF "{script}.OnRequestedCallback" 12.500000'])

    def test_a_folder_in_the_settings_files_place(self):
        def make_folder(folder):
            settings = folder / "Data" / "SFSE" / "Plugins" / "Kestrova.ini"
            settings.mkdir()
            (settings / "keep.txt").write_bytes(b"[Events]\r\nbOnCancel=0\r\n")

        def contents(folder):
            settings = folder / "Data" / "SFSE" / "Plugins" / "Kestrova.ini"
            return settings.is_dir(), {p.name: p.read_bytes() for p in settings.iterdir()}

        run = run_host(["boot", *star_map("75", "12.5 LY"), *TAIL], prepare=make_folder, inspect=contents)
        self.assertRanToTheEnd(run)
        self.assertEqual(run.inspected, (True, {"keep.txt": b"[Events]\r\nbOnCancel=0\r\n"}))
        texts = run.log_texts()
        # A folder counts as present: nothing is created, and the reload finds no values in it.
        self.assertFalse([t for t in texts if "couldn't be found" in t])
        self.assertIn(loaded("sScriptName", "KestrovaReceiverScript"), texts)
        self.assertIn(loaded("bOnCancel", "true"), texts)
        self.assertEqual(run.papyrus(), [CANCEL, "papyrus: KestrovaReceiverScript.OnClearRoute 75.000000 12.500000",
                                         REPLY])


class SaveLoadCycles(FaultTestCase):
    """A thousand saves, each between two star map events, with the player's file rewritten before
    each: every event follows the file as it was at the last save, and the file is never touched."""

    CYCLES = 1000

    @staticmethod
    def settings(cycle):
        # The switch alternates, the script name goes round three names.
        return (f"[Papyrus]\r\nsScriptName=Receiver{cycle % 3}\r\n[Events]\r\n"
                f"bOnCancel={cycle % 2}\r\n").encode()

    def test_a_thousand_saves_with_the_file_changing_in_between(self):
        folder = make_game_folder(ini=self.settings(0))
        settings = folder / "Data" / "SFSE" / "Plugins" / "Kestrova.ini"
        log = log_path()
        if log.is_file():
            log.unlink()
        host = start_interactive_host(folder)
        calls = []
        try:
            def run(lines):
                # "leaks" answers with one line: once it is there, everything before it has run.
                host.stdin.write("\n".join([*lines, "leaks"]) + "\n")
                host.stdin.flush()
                answer = []
                while True:
                    line = host.stdout.readline()
                    self.assertNotEqual(line, "", "the host ended early")
                    if line.startswith("leaks: "):
                        self.assertEqual(line.rstrip("\n"), NO_LEAKS)
                        return answer
                    answer.append(line.rstrip("\n"))

            run(["boot", *star_map("75", "12.5 LY"), "event SaveLoadEvent"])  # reads cycle 0
            stamp = settings.stat().st_mtime_ns
            for cycle in range(1, self.CYCLES + 1):
                before = self.settings(cycle - 1)
                self.assertEqual(settings.read_bytes(), before)
                settings.write_bytes(self.settings(cycle))
                # A player's editor takes longer than a file time tick; a script does not. The time
                # is moved on so that no cache of the file's contents can take the new file for the
                # old one.
                stamp += 10_000_000
                os.utime(settings, ns=(stamp, stamp))
                calls.append((cycle, run(["event StarMapMenu_OnCancel", "event SaveLoadEvent",
                                          "event StarMapMenu_OnCancel"])))
            host.stdin.close()
            self.assertEqual(host.wait(timeout=120), 0, host.stderr.read())
            self.assertEqual(settings.read_bytes(), self.settings(self.CYCLES))
        finally:
            if host.poll() is None:
                host.kill()
                host.wait()
            host.stdout.close()
            host.stderr.close()
            shutil.rmtree(folder, ignore_errors=True)

        def cancel(cycle):
            line = f"papyrus: Receiver{cycle % 3}.OnCancel 75.000000 12.500000"
            return [line] if cycle % 2 else []

        for cycle, output in calls:
            papyrus = [line for line in output if line.startswith("papyrus: ")]
            # Before the save the previous file holds, after it the new one.
            self.assertEqual(papyrus, cancel(cycle - 1) + cancel(cycle), f"cycle {cycle}")
        texts = [text for _, text in parse_log(log.read_bytes())]
        self.assertEqual(texts.count(RELOADING), self.CYCLES + 1)
        self.assertEqual(texts.count(loaded("bOnCancel", "false")), self.CYCLES // 2 + 1)


def address_library(format=2, version=(1, 9, 71, 0), name=b"Starfield", pointer_size=8, count=0, records=b""):
    """An address library file's bytes: the header, then the records as given (count need not match)."""
    return (struct.pack("<5i", format, *version) + struct.pack("<I", len(name)) + name
            + struct.pack("<II", pointer_size, count) + records)


def small_records(count):
    """count well-formed records of three bytes each: identifier previous + 1, offset a u16 value."""
    return b"".join(bytes([0x61]) + struct.pack("<H", 16 * index) for index in range(count))


STEAM = "versionlib-1-9-71-0.bin"
STORE = "versionlib-1-9-71-0-1.bin"
HEADER = address_library(count=5)
NAME_AT = 24  # the name's first byte in HEADER


def missing(path, platform):
    return "Failed to find address library file: \n" + path


def truncated(path, platform):
    return ("Failed to locate an appropriate address library with the path: " + path
            + "\nThis means you are either missing the address library for this specific version of the game or "
            "running on unsupported platform.\nPlease continue to the mod page for address library to download an "
            "appropriate version or platform. \nIf one is not available, then it is likely that address library has "
            "not yet added support for this version of the game or this platform.\nCurrent version: 1.9.71.0"
            "\nCurrent platform: " + platform)


def fixed(message):
    return lambda path, platform: message


UNSUPPORTED_3 = fixed("Unsupported address library format: 3\nCompiled IDDatabase version: 2\nThis means this script "
                      "extender plugin is incompatible with the address library available for this version of the "
                      "game, and thus does not support it.")
# A report's entry in the log: the time, the thread, the level letter, the message (line feeds and all).
_ENTRY = re.compile(r"\[\d\d:\d\d:\d\d\.\d\d\d\] \[[ \d]+\] \[([TDIWEC])\] (.*)", re.DOTALL)


class FatalAddressLibrary(unittest.TestCase):
    """The host keeps whatever address library the game folder holds: none, or a damaged one. The
    plug-in's first lookup at post-data-load then ends the game with the fatal report. Each case
    checks the box (shown on a desktop of its own and closed with OK by FatalBoxCloser), the exit
    code 1, the report as the log's last entry, and the player's Kestrova.ini left byte for byte."""

    # The box: the reader's source file as the project names it, wherever the checkout lay when
    # the DLL was built, the line, then the message.
    BOX_PREFIX = re.compile(r"game/REL/IDDatabase\.cpp\(\d+\): ")
    CASES = [
        # name, host options, the file's name in Data\SFSE\Plugins and bytes (None: no file), the
        # message given the file's Windows path and the platform's name
        ("no file", [], STEAM, None, missing),
        ("only the Steam file, for the Store build", ["--store"], STEAM, HEADER, missing),
        ("an empty file", [], STEAM, b"", truncated),
        ("cut inside the format", [], STEAM, HEADER[:3], truncated),
        ("cut inside the version", [], STEAM, HEADER[:10], truncated),
        ("cut inside the name's length", [], STEAM, HEADER[:22], truncated),
        ("cut inside the name", [], STEAM, HEADER[:NAME_AT + 4], truncated),
        ("cut inside the address count", [], STEAM, HEADER[:-1], truncated),
        ("cut inside the header, Store build", ["--store"], STORE, HEADER[:10], truncated),
        ("a whole header without its records", [], STEAM, HEADER, truncated),
        ("cut inside a record", [], STEAM, address_library(count=2, records=bytes([0x00]) + bytes(8)), truncated),
        ("a name longer than the file", [], STEAM, HEADER[:NAME_AT - 4] + struct.pack("<I", 1000) + b"Starfield",
         truncated),
        ("format 3", [], STEAM, address_library(format=3, count=5), UNSUPPORTED_3),
        ("format 3 and nothing more", [], STEAM, struct.pack("<i", 3), UNSUPPORTED_3),
        ("format 3, Store build", ["--store"], STORE, address_library(format=3), UNSUPPORTED_3),
        ("another game version", [], STEAM, address_library(version=(1, 9, 67, 0), count=1, records=bytes(17)),
         fixed("Address library version mismatch.\nRead-in: 1.9.67.0")),
        # Only the low 16 bits of each part count.
        ("a version part beyond 16 bits", [], STEAM, address_library(version=(1, 9, 71 + 0x10000, 7)),
         fixed("Address library version mismatch.\nRead-in: 1.9.71.7")),
        # The reader takes the last records one by one and the others in blocks: one case each.
        ("an unhandled type as the last record", [], STEAM,
         address_library(count=3, records=small_records(2) + bytes([0x08]) + bytes(4)), fixed("unhandled type")),
        ("an unhandled type after a thousand records", [], STEAM,
         address_library(count=2000, records=small_records(1000) + bytes([0x6F]) + small_records(999)),
         fixed("unhandled type")),
        ("a scaled record with pointer size 0", [], STEAM,
         address_library(pointer_size=0, count=600, records=small_records(500) + bytes([0xE1, 1, 0]) + small_records(99)),
         fixed("Address library file has a pointer size of 0, so its scaled offsets cannot be decoded.")),
    ]

    @staticmethod
    def entries(raw):
        """The log's entries as (level letter, text), a message's line feeds kept inside its entry."""
        return [(m.group(1), m.group(2)) if (m := _ENTRY.fullmatch(entry)) else ("?", entry)
                for entry in raw.decode("utf-8", "replace").split("\r\n") if entry]

    def test_each_damaged_library_ends_the_game_with_the_report(self):
        for name, options, file_name, data, message in self.CASES:
            with self.subTest(name):
                folders = []

                def place_library(folder):
                    folders.append(folder)
                    if data is not None:
                        (folder / "Data" / "SFSE" / "Plugins" / file_name).write_bytes(data)

                # The scenario's later lines would show a game that went on after the report.
                run = run_host(["boot", *star_map("75", "12.5 LY"), *TAIL],
                               options=["--keep-address-library", *options], ini=PLAYER_INI,
                               prepare=place_library, launcher=[os.environ["KESTROVA_FATAL_BOX_CLOSER"]])
                store = "--store" in options
                path = (windows_path(folders[0]) + "\\Data\\SFSE\\Plugins\\" + (STORE if store else STEAM))
                expected = message(path, "Microsoft Store" if store else "Steam")

                self.assertEqual(run.returncode, 1, run.stderr)
                box = "\n".join(run.stdout)
                prefix = self.BOX_PREFIX.match(box)
                self.assertIsNotNone(prefix, box)
                self.assertEqual(box[prefix.end():], expected)
                entries = self.entries(run.raw_log)
                # The first lookup registers the first event sink, right after post-data-load begins.
                self.assertEqual(entries[-2:], [(I, "HandleOnPostDataLoad_kPostDataLoad"), ("C", expected)])
                self.assertEqual([text for level, text in entries if level == "C"], [expected])
                self.assertEqual(run.ini, PLAYER_INI)

    def test_the_closer_without_a_box(self):
        # The closer itself, when no box comes: a game that ends keeps its exit code; one that runs
        # on past the time is killed (else it would hold the output pipe open until run_host's
        # own time-out).
        cases = [
            ("the scenario runs to its end", [], ["boot", "leaks"], 0,
             "FatalBoxCloser: the program ended with exit code 0 without a box"),
            ("the game runs on", ["--timeout", "2"], ["boot", "repeat 2000000000 memory"], 4,
             "FatalBoxCloser: no box within 2 s; the program is killed"),
        ]
        for name, closer_options, scenario, code, complaint in cases:
            with self.subTest(name):
                started = time.monotonic()
                run = run_host(scenario, ini=PLAYER_INI,
                               launcher=[os.environ["KESTROVA_FATAL_BOX_CLOSER"], *closer_options])
                self.assertLess(time.monotonic() - started, 60)
                self.assertEqual(run.returncode, code, run.stderr)
                self.assertEqual(run.stdout, [])
                self.assertEqual(run.stderr.splitlines()[-1], complaint)
                self.assertEqual(run.ini, PLAYER_INI)


if __name__ == "__main__":
    unittest.main()
