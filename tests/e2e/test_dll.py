"""Kestrova.dll as the script extender and Windows see it: exactly two exports, imports from
system DLLs only. Read with objdump (KESTROVA_OBJDUMP) from KESTROVA_PLUGIN."""

import os
import re
import subprocess
import unittest

# DLLs every Windows installation has; the static C++ runtime brings no other.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "shell32.dll", "ole32.dll", "version.dll", "msvcrt.dll",
               "advapi32.dll", "ucrtbase.dll"}


def private_headers():
    return subprocess.run([os.environ["KESTROVA_OBJDUMP"], "-p", os.environ["KESTROVA_PLUGIN"]],
                          capture_output=True, text=True, check=True).stdout


class Exports(unittest.TestCase):
    def test_exactly_the_load_entry_and_the_version_record(self):
        dump = private_headers()
        table = dump[dump.index("[Ordinal/Name Pointer] Table"):]
        names = re.findall(r"^\s+\[\s*\d+\]\s+(\S+)\s*$", table, re.MULTILINE)
        self.assertEqual(names, ["SFSEPlugin_Load", "SFSEPlugin_Version"])


class Imports(unittest.TestCase):
    def test_only_system_dlls(self):
        imported = {name.lower() for name in re.findall(r"DLL Name: (\S+)", private_headers())}
        self.assertIn("kernel32.dll", imported)
        others = {name for name in imported if name not in SYSTEM_DLLS and not name.startswith("api-ms-win-")}
        self.assertEqual(others, set())


if __name__ == "__main__":
    unittest.main()
