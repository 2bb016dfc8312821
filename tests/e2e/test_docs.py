"""The checkout's pages as a reader meets them: each within its size, no line too long to read, no
wall of prose, and every relative link leading to a file that exists."""

import re
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# Page: (most lines, most characters); None for no limit.
LIMITS = {"README.md": (300, 20000), "host/README.md": (400, None), "src/README.md": (150, None),
          "game/README.md": (150, None), "diag/README.md": (150, None)}
LONGEST_LINE = 300
LONGEST_PARAGRAPH = 2000


def pages():
    """Every README and docs page of the checkout, relative to it (build trees left out)."""
    found = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]
    for folder in ("src", "game", "diag", "host", "tests"):
        found += sorted((ROOT / folder).rglob("README.md"))
    return [page.relative_to(ROOT).as_posix() for page in found]


def paragraphs(text):
    """The prose paragraphs of a page: its blocks between blank lines, each list item on its own,
    without code blocks, indented examples and tables."""
    found, current, fenced = [], [], False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        if fenced or line.startswith("```") or line.startswith("|") or not line.strip() or \
                (line.startswith("    ") and not current):
            found += [" ".join(current)] if current else []
            current = []
            continue
        if re.match(r"\s*(-|\d+\.) ", line) and current:
            found.append(" ".join(current))
            current = []
        current.append(line.strip())
    return found + ([" ".join(current)] if current else [])


class Pages(unittest.TestCase):
    def test_pages_are_readable(self):
        problems = []
        for name in pages():
            text = (ROOT / name).read_text(encoding="utf-8")
            lines = text.rstrip("\n").split("\n")
            most_lines, most_characters = LIMITS.get(name, (None, None))
            if most_lines and len(lines) > most_lines:
                problems.append(f"{name}: {len(lines)} lines, at most {most_lines}")
            if most_characters and len(text) > most_characters:
                problems.append(f"{name}: {len(text)} characters, at most {most_characters}")
            problems += [f"{name}:{number}: {len(line)} characters on one line"
                         for number, line in enumerate(lines, 1) if len(line) > LONGEST_LINE]
            problems += [f"{name}: a paragraph of {len(prose)} characters: {prose[:60]}..."
                         for prose in paragraphs(text) if len(prose) > LONGEST_PARAGRAPH]
        self.assertEqual(problems, [])

    def test_relative_links_lead_to_files(self):
        broken = []
        for name in pages():
            text = (ROOT / name).read_text(encoding="utf-8")
            for target in re.findall(r"\]\(([^)#:]+)(?:#[^)]*)?\)", text):
                if not ((ROOT / name).parent / target).exists():
                    broken.append(f"{name}: {target}")
        self.assertEqual(broken, [])


if __name__ == "__main__":
    unittest.main()
