"""The mod archive (KESTROVA_ARCHIVE): everything below Data/, the plug-in (stripped), the receiver
script's source, the players' readme."""

import os
import re
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path


def exports(dll):
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "Kestrova.dll"
        path.write_bytes(dll)
        dump = subprocess.run([os.environ["KESTROVA_OBJDUMP"], "-p", str(path)],
                              capture_output=True, text=True, check=True).stdout
    table = dump[dump.index("[Ordinal/Name Pointer] Table"):]
    return re.findall(r"^\s+\[\s*\d+\]\s+(\S+)\s*$", table, re.MULTILINE)


class ModArchive(unittest.TestCase):
    def test_layout_and_contents(self):
        with zipfile.ZipFile(os.environ["KESTROVA_ARCHIVE"]) as archive:
            files = sorted(name for name in archive.namelist() if not name.endswith("/"))
            self.assertEqual(files, ["Data/SFSE/Plugins/Kestrova-readme.txt",
                                     "Data/SFSE/Plugins/Kestrova.dll",
                                     "Data/Scripts/Source/User/KestrovaReceiverScript.psc"])
            self.assertEqual(exports(archive.read("Data/SFSE/Plugins/Kestrova.dll")),
                             ["SFSEPlugin_Load", "SFSEPlugin_Version"])
            self.assertEqual(archive.read("Data/Scripts/Source/User/KestrovaReceiverScript.psc"),
                             Path(os.environ["KESTROVA_RECEIVER"]).read_bytes())
            readme = archive.read("Data/SFSE/Plugins/Kestrova-readme.txt").decode("utf-8")
            for needed in ("sScriptName", "bOnCancel", "Kestrova - SFSE Plugin by Kestrova Project.log", "1.9.71"):
                self.assertIn(needed, readme)


if __name__ == "__main__":
    unittest.main()
