#!/usr/bin/env python3
"""The closing line of scripts/test.sh: passed or failed, how many of each kind, the failing names.

  verdict.py RESULTS_FOLDER

RESULTS_FOLDER holds the files of the stages, numbered in the order they ran from 01, named
NN-KIND.xml (a ctest JUnit report: its test cases are counted) or NN-KIND.txt (lines "passed NAME"
or "failed NAME", one per item of that kind); a stage may have both (scripts/test.sh makes each
stage's .txt as the stage begins). A stage in which nothing ran (its files hold no item) and a
stage number missing below the highest one each count as one failure. Exits 0 when everything
passed, 1 otherwise."""

import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def junit_results(path):
    """(name, passed) for each test case of a ctest JUnit report."""
    try:
        root = ElementTree.parse(path).getroot()
    except (ElementTree.ParseError, OSError) as error:
        return [(f"{path.name} (unreadable: {error})", False)]
    results = []
    for case in root.iter("testcase"):
        failed = case.get("status") not in (None, "run") or case.find("failure") is not None \
            or case.find("error") is not None
        results.append((case.get("name"), not failed))
    return results


def text_results(path):
    results = []
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        word, _, name = line.partition(" ")
        if word in ("passed", "failed"):
            results.append((name, word == "passed"))
    return results


def stages(folder):
    """(kind, results) for each stage from 1 to the highest number, in order; a missing number
    is a stage of its own kind "stage N" in which nothing ran."""
    by_number = {}  # number: (kind, results)
    for path in sorted(folder.iterdir()):
        number, _, kind = path.stem.partition("-")
        if path.suffix not in (".xml", ".txt") or not number.isdigit() or not kind:
            continue
        results = junit_results(path) if path.suffix == ".xml" else text_results(path)
        by_number.setdefault(int(number), (kind.replace("_", " "), []))[1].extend(results)
    for number in sorted(set(range(1, max(by_number, default=0) + 1)) | set(by_number)):
        yield by_number.get(number, (f"stage {number}", []))


def main():
    folder = Path(sys.argv[1])
    by_kind = {}  # kind: [passed count, failing names], in the order the kinds first ran
    for kind, results in stages(folder):
        if not results:
            results = [(f"{kind}: nothing ran", False)]
        counts = by_kind.setdefault(kind, [0, []])
        counts[0] += sum(1 for _, ok in results if ok)
        counts[1] += [name for name, ok in results if not ok]
    kinds, failing = [], []
    for kind, (passed, failed) in by_kind.items():
        kinds.append(f"{kind} {passed} passed" + (f", {len(failed)} failed" if failed else ""))
        failing += failed
    verdict = "FAILED" if failing or not kinds else "passed"
    line = f"test: {verdict}: " + "; ".join(kinds or ["no stage ran"])
    if failing:
        line += "; failing: " + ", ".join(failing)
    print(line)
    return 1 if verdict == "FAILED" else 0


if __name__ == "__main__":
    sys.exit(main())
