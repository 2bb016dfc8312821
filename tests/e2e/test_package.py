"""The mod archive (KESTROVA_ARCHIVE): everything below Data/, the plug-in with its symbol file, the
receiver script's source, the players' readme."""

import os
import re
import struct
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


def codeview_record(dll):
    """The (GUID, age, file name) of the DLL's CodeView debug record, the one debuggers follow."""
    at = dll.find(b"RSDS")
    if at < 0:
        raise AssertionError("the DLL has no CodeView debug record")
    guid, age = dll[at + 4:at + 20], struct.unpack_from("<I", dll, at + 20)[0]
    name = dll[at + 24:dll.index(b"\0", at + 24)]
    return guid, age, name.decode("latin-1")


def pdb_identity(pdb):
    """The (GUID, age) of a PDB: its multi-stream file's stream 1, the PDB information stream."""
    magic = b"Microsoft C/C++ MSF 7.00\r\n\x1aDS\0\0\0"
    if not pdb.startswith(magic):
        raise AssertionError("not a PDB (multi-stream file) of the MSF 7.00 kind")
    block_size, _, _, directory_bytes, _, block_map = struct.unpack_from("<6I", pdb, len(magic))

    def block(number):
        return pdb[number * block_size:(number + 1) * block_size]

    def read_blocks(numbers, size):
        return b"".join(block(n) for n in numbers)[:size]

    map_entries = -(-directory_bytes // block_size)
    directory_blocks = struct.unpack_from(f"<{map_entries}I", block(block_map))
    directory = read_blocks(directory_blocks, directory_bytes)
    stream_count = struct.unpack_from("<I", directory)[0]
    sizes = struct.unpack_from(f"<{stream_count}I", directory, 4)
    at = 4 + 4 * stream_count
    for stream, size in enumerate(sizes[:2]):
        count = -(-size // block_size) if size != 0xFFFFFFFF else 0
        numbers = struct.unpack_from(f"<{count}I", directory, at)
        at += 4 * count
        if stream == 1:
            info = read_blocks(numbers, size)
            _, _, age = struct.unpack_from("<3I", info)
            return info[12:28], age
    raise AssertionError("the PDB has no information stream")


def supported_game_version(dll):
    """The first game version in the compatible list of the DLL's exported SFSEPlugin_Version
    record, as (major, minor, patch, build): the one the script extender checks."""
    pe = struct.unpack_from("<I", dll, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H", dll, pe + 6)[0], struct.unpack_from("<H", dll, pe + 20)[0]
    optional = pe + 24
    export_rva = struct.unpack_from("<I", dll, optional + 112)[0]  # PE32+: data directory 0
    table = optional + optional_size

    def offset(rva):
        for at in range(table, table + 40 * sections, 40):
            size, address, raw_size, raw = struct.unpack_from("<4I", dll, at + 8)
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise AssertionError(f"RVA {rva:#x} lies in no section")

    exports_at = offset(export_rva)
    names, functions, name_table, ordinals = struct.unpack_from("<4I", dll, exports_at + 24)
    for index in range(names):
        name_at = offset(struct.unpack_from("<I", dll, offset(name_table) + 4 * index)[0])
        if dll[name_at:dll.index(b"\0", name_at)] == b"SFSEPlugin_Version":
            ordinal = struct.unpack_from("<H", dll, offset(ordinals) + 2 * index)[0]
            record = offset(struct.unpack_from("<I", dll, offset(functions) + 4 * ordinal)[0])
            packed = struct.unpack_from("<I", dll, record + 528)[0]
            return packed >> 24, (packed >> 16) & 0xFF, (packed >> 4) & 0xFFF, packed & 0xF
    raise AssertionError("the DLL exports no SFSEPlugin_Version")


def assert_windows_line_ends(case, raw, what):
    case.assertTrue(b"\r\n" in raw, f"{what}: no CR LF line end at all")
    case.assertEqual(raw.count(b"\n"), raw.count(b"\r\n"), f"{what}: a line feed without its carriage return")
    case.assertEqual(raw.count(b"\r"), raw.count(b"\r\n"), f"{what}: a carriage return without its line feed")


def fatal_messages():
    """The first words of every message the plug-in's fatal report can show: the literal texts
    passed to report_fatal and those the address library's messages are made of."""
    root = Path(__file__).resolve().parents[2]
    literal = r'"((?:[^"\\]|\\.)*)"'
    texts = []
    for folder in ("game", "diag"):
        for path in sorted(p for p in (root / folder).rglob("*") if p.suffix in (".cpp", ".h")):
            source = path.read_text(encoding="utf-8")
            texts += re.findall(r"report_fatal\(\s*(?:std::string\()?" + literal, source)
            for block in re.findall(r"namespace messages \{(.*?)\}\s*// namespace messages", source, re.S):
                texts += re.findall(r"(?:return|=)\s*" + literal, block)
    first_words = set()
    for text in texts:
        words = text.split("\\n")[0]
        words = words.split(": ")[0] + (":" if ": " in words else "")
        first_words.add(words.strip())
    return first_words


ENTRIES = ["Data/", "Data/SFSE/", "Data/SFSE/Plugins/",
           "Data/SFSE/Plugins/Kestrova.dll", "Data/SFSE/Plugins/Kestrova.pdb",
           "Data/SFSE/Plugins/Kestrova-readme.txt",
           "Data/Scripts/", "Data/Scripts/Source/", "Data/Scripts/Source/User/",
           "Data/Scripts/Source/User/KestrovaReceiverScript.psc"]


class ModArchive(unittest.TestCase):
    def test_layout_and_contents(self):
        with zipfile.ZipFile(os.environ["KESTROVA_ARCHIVE"]) as archive:
            # Every folder before what it holds, in one order whatever the file system lists.
            self.assertEqual(archive.namelist(), ENTRIES)
            dll = archive.read("Data/SFSE/Plugins/Kestrova.dll")
            self.assertEqual(exports(dll), ["SFSEPlugin_Load", "SFSEPlugin_Version"])
            # The DLL names its PDB by the bare file name (not the build machine's path), and the
            # PDB beside it is the one written with it: debuggers match the two by GUID and age.
            guid, age, name = codeview_record(dll)
            self.assertEqual(name, "Kestrova.pdb")
            self.assertEqual(pdb_identity(archive.read("Data/SFSE/Plugins/Kestrova.pdb")), (guid, age))
            psc = archive.read("Data/Scripts/Source/User/KestrovaReceiverScript.psc")
        # The receiver script with Windows line ends for Notepad, byte for byte the checkout's
        # otherwise; the checkout keeps line feeds alone.
        source = Path(os.environ["KESTROVA_RECEIVER"]).read_bytes()
        self.assertNotIn(b"\r", source, "the checkout's receiver script has carriage returns")
        assert_windows_line_ends(self, psc, "the archive's receiver script")
        self.assertEqual(psc, source.replace(b"\n", b"\r\n"))

    def test_entries_carry_nothing_of_the_build(self):
        """What makes two builds' archives byte-identical: no entry carries the build's time, the
        builder's umask or owner."""
        path = os.environ["KESTROVA_ARCHIVE"]
        raw = Path(path).read_bytes()
        with zipfile.ZipFile(path) as archive:
            for entry in archive.infolist():
                with self.subTest(entry=entry.filename):
                    self.assertEqual(entry.date_time, (1980, 1, 1, 0, 0, 0))
                    folder = entry.filename.endswith("/")
                    self.assertEqual(entry.external_attr >> 16, 0o40755 if folder else 0o100644)
                    # No extended time stamp or owner, in the central directory nor the entry's
                    # own header (its extra field's length at offset 28).
                    self.assertEqual(entry.extra, b"")
                    self.assertEqual(raw[entry.header_offset:entry.header_offset + 4], b"PK\3\4")
                    self.assertEqual(struct.unpack_from("<H", raw, entry.header_offset + 28)[0], 0)

    def test_players_readme(self):
        with zipfile.ZipFile(os.environ["KESTROVA_ARCHIVE"]) as archive:
            raw = archive.read("Data/SFSE/Plugins/Kestrova-readme.txt")
            major, minor, patch, build = supported_game_version(archive.read("Data/SFSE/Plugins/Kestrova.dll"))
        # Windows line ends throughout, so that every Notepad shows its lines.
        assert_windows_line_ends(self, raw, "the readme")
        readme = raw.decode("ascii")
        self.assertNotIn("@", readme, "a placeholder left unreplaced")
        self.assertTrue(readme.startswith("Kestrova " + re.search(r"Kestrova-([0-9.]+)\.zip$",
                                                                     os.environ["KESTROVA_ARCHIVE"]).group(1) + " "))
        # The game version and its address library files are those the DLL's version record names.
        library = f"versionlib-{major}-{minor}-{patch}-{build}"
        for needed in (f"Starfield {major}.{minor}.{patch}\r\n", f"{library}.bin", f"{library}-1.bin",
                       "sScriptName", "bOnCancel", "Kestrova.pdb", "Kestrova - SFSE Plugin by Kestrova Project.log",
                       "dependency", "Kestrova.dll"):
            self.assertIn(needed, readme)
        # Every message a fatal box can show is explained, quoted by its first words (up to its first
        # line break or ": "), read from the sources that raise the box.
        boxes = fatal_messages()
        self.assertIn("Failed to find address library file:", boxes)
        flowing = " ".join(readme.split())
        for box in boxes:
            self.assertIn(f'"{box}', flowing)
        # The title's underline is as long as the title, version filled in.
        title, underline = readme.split("\r\n")[:2]
        self.assertEqual(underline, "=" * len(title))
        # The box's example names the source line that raises its message.
        example = re.search(r'"(game/[\w/]+\.cpp)\((\d+)\): ([^"]+)"', flowing)
        self.assertIsNotNone(example, "the readme shows no example of a box's text")
        path, line, message = example.groups()
        source = (Path(__file__).resolve().parents[2] / path).read_text(encoding="utf-8").split("\n")
        self.assertIn("report_fatal", source[int(line) - 1], f"{path}:{line}")
        self.assertIn(message.split(":")[0], source[int(line) - 1], f"{path}:{line}")


if __name__ == "__main__":
    unittest.main()
