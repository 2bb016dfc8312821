"""The real Kestrova.dll in players' folders: a game folder named in Cyrillic under an English code
page, a Documents folder under a Chinese user name, folders with spaces and parentheses, a
log file deeper than 260 characters and a Documents folder on another drive. Each case runs a star map
session and checks the log, the INI made at start and the address library found, then removes
the address library and checks the fatal box's text.

These runs have a Wine prefix of their own (below KESTROVA_E2E_TMP), whose Documents folder
(the registry value Personal of the user's shell folders) and drive letters they change freely:
the other tests' prefix is not touched. No game folder here is deeper than 260 characters (no
system starts a program from there), and no Documents folder (a known folder cannot be): the long
case is the log file's path, below a Documents folder of about 200 characters."""

import os
import shutil
import subprocess
import unittest
from pathlib import Path

from hostrun import AMOUNT, DATA, LOG_NAME, STAR_MAP, parse_log, run_windows_program

SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer"
SESSION = ["boot",
           f"show {STAR_MAP}",
           f"var {STAR_MAP} {AMOUNT} string 75",
           f"var {STAR_MAP} {DATA} string 12.5 LY",
           "event StarMapMenu_MarkerGroupEntryClicked",
           "console KestrovaRequestCallback maxfuelrange"]
PAPYRUS = ["papyrus: KestrovaReceiverScript.OnMarkerGroupEntryClicked 75.000000 12.500000",
           "papyrus: KestrovaReceiverScript.OnRequestedCallback 12.500000"]
# Documents within the 260 characters a known folder can have, its log file far past them.
LONG = "a" * 90 + "\\" + "b" * 90

# name, game folder below the cases' folder (Linux separators), Documents (a Windows path; the
# letter D is mapped to a folder of the prefix's own).
CASES = [
    ("cyrillic game folder", "Игры/Starfield", r"C:\users\Player\Documents"),
    ("chinese user name", "chinese-user/Starfield", r"C:\users\玩家\Documents"),
    ("spaces and parentheses", "Program Files (x86)/Steam (1)/Starfield",
     r"C:\users\Player Name (Home)\My Documents"),
    ("log file past 260 characters", "long-documents/Starfield", "C:\\users\\Player\\" + LONG + "\\Documents"),
    ("documents on another drive", "other-drive/Starfield", r"D:\Games Data\Documents"),
]


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class PlayersFolders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = Path(os.environ["KESTROVA_E2E_TMP"]) / "players"
        shutil.rmtree(cls.root, ignore_errors=True)
        cls.prefix = cls.root / "wineprefix"
        cls.drive_d = cls.root / "drive-d"
        cls.drive_d.mkdir(parents=True)
        cls.env = dict(os.environ, WINEPREFIX=str(cls.prefix), WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
        subprocess.run(["wineboot", "-i"], env=cls.env, check=True, capture_output=True, timeout=300)
        (cls.prefix / "dosdevices" / "d:").symlink_to(cls.drive_d)

    @classmethod
    def tearDownClass(cls):
        # No server left behind, whatever happened.
        subprocess.run(["wineserver", "-k"], env=cls.env, capture_output=True, timeout=60)
        shutil.rmtree(cls.root, ignore_errors=True)

    def linux_path(self, windows):
        """Where a C: or D: path of the prefix lies."""
        drive, rest = windows[0].upper(), windows[3:].replace("\\", "/")
        return (self.prefix / "drive_c" if drive == "C" else self.drive_d) / rest

    def wine(self, *arguments, cwd=None, timeout=120):
        return run_windows_program(["wine", *arguments], env=self.env, cwd=cwd, timeout=timeout)

    def set_documents(self, documents):
        for key, kind in (("User Shell Folders", "REG_EXPAND_SZ"), ("Shell Folders", "REG_SZ")):
            done = self.wine("reg", "add", SHELL_FOLDERS + "\\" + key, "/v", "Personal", "/t", kind,
                             "/d", documents, "/f")
            self.assertEqual(done.returncode, 0, done.stderr)
        # A player's Documents folder exists; what lies below it the plug-in makes.
        self.linux_path(documents).mkdir(parents=True, exist_ok=True)

    def make_game(self, below):
        game = self.root / "games" / below
        plugins = game / "Data" / "SFSE" / "Plugins"
        plugins.mkdir(parents=True)
        bin_folder = Path(os.environ["KESTROVA_BIN"])
        shutil.copy(bin_folder / "Starfield.exe", game)
        shutil.copy(bin_folder / "steam_api64.dll", game)
        shutil.copy(os.environ["KESTROVA_PLUGIN"], plugins / "Kestrova.dll")
        (game / "scenario.txt").write_text("\n".join(SESSION) + "\n", encoding="utf-8")
        return game

    def test_a_star_map_session_and_a_fatal_box_in_each(self):
        for name, below, documents in CASES:
            with self.subTest(name):
                self.set_documents(documents)
                game = self.make_game(below)
                log = self.linux_path(documents) / "My Games" / "Starfield" / "SFSE" / "Logs" / LOG_NAME
                plugins = game / "Data" / "SFSE" / "Plugins"

                run = self.wine(str(game / "Starfield.exe"), "scenario.txt", cwd=game)
                stdout = run.stdout.decode("utf-8", "replace").splitlines()
                self.assertEqual(run.returncode, 0, run.stderr.decode("utf-8", "replace"))
                # The address library was found: the game's services and the readings arrived.
                self.assertTrue((plugins / "versionlib-1-9-71-0.bin").is_file())
                self.assertEqual([line for line in stdout if line.startswith("papyrus: ")], PAPYRUS)
                # The INI made at start, with the defaults.
                ini = (plugins / "Kestrova.ini").read_bytes()
                self.assertIn(b"sScriptName=KestrovaReceiverScript", ini)
                # The log, in that Documents folder, every line whole.
                self.assertTrue(log.is_file(), f"no log at {log}")
                entries = parse_log(log.read_bytes())
                self.assertIn(("I", "HandleOnPostDataLoad_kPostDataLoad"), entries)
                self.assertNotIn("?", [level for level, _ in entries])
                self.assertFalse(any(level == "E" for level, _ in entries), entries)

                # No address library: the fatal box names the file by its whole path.
                (plugins / "versionlib-1-9-71-0.bin").unlink()
                fatal = self.wine(os.environ["KESTROVA_FATAL_BOX_CLOSER"], str(game / "Starfield.exe"),
                                  "--keep-address-library", "scenario.txt", cwd=game)
                self.assertEqual(fatal.returncode, 1, fatal.stderr.decode("utf-8", "replace"))
                expected = ("Failed to find address library file: \n" + windows_path(game) +
                            "\\Data\\SFSE\\Plugins\\versionlib-1-9-71-0.bin\n")
                box = fatal.stdout.decode("utf-8")
                self.assertTrue(box.endswith("): " + expected), box)
                # The critical line holds the message's line feed; the entry ends in CR LF.
                self.assertTrue(log.read_bytes().decode("utf-8").endswith("[C] " + expected[:-1] + "\r\n"),
                                log.read_bytes())


if __name__ == "__main__":
    unittest.main()
