"""The mod archive (KESTROVA_ARCHIVE): everything below Data/, the plug-in as built, the receiver
script's source, the players' readme."""

import os
import unittest
import zipfile
from pathlib import Path


class ModArchive(unittest.TestCase):
    def test_layout_and_contents(self):
        with zipfile.ZipFile(os.environ["KESTROVA_ARCHIVE"]) as archive:
            files = sorted(name for name in archive.namelist() if not name.endswith("/"))
            self.assertEqual(files, ["Data/SFSE/Plugins/Kestrova-readme.txt",
                                     "Data/SFSE/Plugins/Kestrova.dll",
                                     "Data/Scripts/Source/User/KestrovaReceiverScript.psc"])
            self.assertEqual(archive.read("Data/SFSE/Plugins/Kestrova.dll"),
                             Path(os.environ["KESTROVA_PLUGIN"]).read_bytes())
            self.assertEqual(archive.read("Data/Scripts/Source/User/KestrovaReceiverScript.psc"),
                             Path(os.environ["KESTROVA_RECEIVER"]).read_bytes())
            readme = archive.read("Data/SFSE/Plugins/Kestrova-readme.txt").decode("utf-8")
            for needed in ("sScriptName", "bOnCancel", "Kestrova - SFSE Plugin by Kestrova Project.log", "1.9.71"):
                self.assertIn(needed, readme)


if __name__ == "__main__":
    unittest.main()
