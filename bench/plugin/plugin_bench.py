#!/usr/bin/env python3
"""What the plug-in costs the game, measured in the stand-in host with the real Kestrova.dll.

    python3 bench/plugin/plugin_bench.py [--build BUILD_DIR] [--count N] [--rounds R] [--plugin DLL]

Builds nothing: BUILD_DIR (default: build) must hold bin/Starfield.exe, bin/Kestrova.dll,
bin/KestrovaLogFloor.dll and bin/steam_api64.dll (cmake --build BUILD_DIR --target Starfield
Kestrova bench_log_floor steam_api64). Runs under BUILD_DIR's Wine prefix, whose log folder it
writes in: run it while no test of that tree runs. --plugin loads another Kestrova.dll with the same
host and floor (such as the one bench/plugin/lock_off.sh builds, with the star map read lock undone).

One host process does everything, so every figure comes from the same run:
- memory: private memory after 1,000 events and 1,000 requests, then after 100,000 of each more,
  and the host's counters;
- event cost: `repeat N event StarMapMenu_OnCancel` with the star map open and both fuel fields
  set, against `repeat N message ...` making KestrovaLogFloor.dll write the very line the event
  writes through the same log set-up (a flushed file sink and the debugger sink);
- request cost: `repeat N console KestrovaRequestCallback maxfuelrange`, against one line as long
  as its reply line and against the three lines a request writes;
- the event switched off (bOnCancel=0 read by a SaveLoadEvent reload): no line is written;
- the host's share of an event: `repeat N event StarMapMenu_ShowRealCursor`, an event that only
  KestrovaLogFloor.dll's sink sees (it stops it), armed to make the game calls one event makes
  (its two fuel fields read and released; for the forwarded event also its CGF line run on the
  console) without the plug-in's logic; so an event splits into the host's share, its log line
  (the floor's line less the host's loop) and Kestrova's own cost.
Each timing is the median of R rounds; rounds alternate between floor and plug-in so that drifts
of the machine hit both alike. A benchmark: it prints figures and judges against the targets,
it is not a test.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "support"))
import hostrun  # noqa: E402  (the host driver of the tests: fuel meter paths, the log's place)

FLOOR_BASE = 0x464C0000  # KestrovaLogFloor.dll writes group G for message FLOOR_BASE + G
ARM_BASE = 0x464D0000    # ... and arms its sink of FLOOR_EVENT with group G for message ARM_BASE + G
FLOOR_EVENT = "event StarMapMenu_ShowRealCursor"
CGF_LINE = 'CGF "KestrovaReceiverScript.OnCancel" 75.000000 12.500000'
EVENT_LINE = 'PapyrusCallbackEx   -->    Executing console command = ' + CGF_LINE
REQUEST_LINES = [
    "KestrovaPapyrusCallback   ->   maxfuelrange",
    "KestrovaPapyrusCallback   ->   detected parameter = 'maxfuelrange'",
    'KestrovaRequestedCallback   -->    Executing console command = '
    'CGF "KestrovaReceiverScript.OnRequestedCallback" 12.500000',
]
# The game calls of one event, in the plug-in's order: the data field, then the amount field;
# a forwarded event then runs its CGF line.
EVENT_READS = [f"@read {hostrun.DATA}", f"@read {hostrun.AMOUNT}"]
EVENT_CALLS = [*EVENT_READS, f"@console {CGF_LINE}"]
GROUPS = [[EVENT_LINE], [REQUEST_LINES[-1]], REQUEST_LINES, EVENT_READS, EVENT_CALLS]
EVENT = "event StarMapMenu_OnCancel"
REQUEST = "console KestrovaRequestCallback maxfuelrange"
EMPTY = "message 1"  # reaches both listeners, which ignore it: the host's own loop and dispatch
REPEAT = re.compile(r"^repeat: (\d+) runs in ([\d.]+) ms \(([\d.]+) us each\)$")
MEMORY = re.compile(r"^memory: private bytes (\w+), committed private bytes (\d+)$")
LEAKS = "leaks: game strings 0, GFx values 0, managed strings 0"


def floor(group):
    return f"message {FLOOR_BASE + group}"


def armed(group):
    """The floor's sink armed with group, then the event only it sees."""
    return [f"message {ARM_BASE + group}", FLOOR_EVENT]


def scenario(count, rounds):
    lines = ["boot", *hostrun.star_map("75", "12.5 LY")]
    # Memory first: it warms every path up as well.
    lines += ["repeat 1000 " + EVENT, "repeat 1000 " + REQUEST, "memory",
              f"repeat {count} {EVENT}", f"repeat {count} {REQUEST}", "memory", "leaks"]
    timed = []

    def run(name, command):
        # a command is one line, or lines of which the last is the one timed
        *setup, last = command if isinstance(command, list) else [command]
        timed.append(name)
        lines.extend([*setup, f"repeat {count} {last}"])

    for _ in range(rounds):
        for name, command in [("empty", EMPTY), ("floor event line", floor(0)), ("host event calls", armed(4)),
                              ("event", EVENT), ("floor reply line", floor(1)),
                              ("floor request lines", floor(2)), ("request", REQUEST)]:
            run(name, command)
    lines += ["event SaveLoadEvent"]  # reads bOnCancel=0
    for _ in range(rounds):
        for name, command in [("floor event line", floor(0)), ("host event reads", armed(3)),
                              ("event switched off", EVENT)]:
            run(name, command)
    lines += ["leaks"]
    return lines, timed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--plugin", help="the Kestrova.dll to load (default: BUILD_DIR/bin's)")
    args = parser.parse_args()
    build = Path(args.build).resolve()
    binaries = build / "bin"
    plugin = Path(args.plugin).resolve() if args.plugin else binaries / "Kestrova.dll"
    for path in (binaries / "Starfield.exe", plugin, binaries / "KestrovaLogFloor.dll", binaries / "steam_api64.dll"):
        if not path.exists():
            sys.exit(f"plugin_bench: {path} is missing; build the targets named in --help")
    os.environ["KESTROVA_WINEPREFIX"] = str(build / "wineprefix")
    os.environ.setdefault("KESTROVA_WINE_RUN", str(REPO / "scripts" / "wine-run"))

    lines, timed = scenario(args.count, args.rounds)
    with tempfile.TemporaryDirectory(prefix="kestrova-bench-", dir=build) as folder:
        game = Path(folder)
        plugins = game / "Data" / "SFSE" / "Plugins"
        plugins.mkdir(parents=True)
        (plugins / "Kestrova.dll").write_bytes(plugin.read_bytes())
        (plugins / "KestrovaLogFloor.dll").write_bytes((binaries / "KestrovaLogFloor.dll").read_bytes())
        (plugins / "KestrovaLogFloor.txt").write_text(
            "\n\n".join("\n".join(group) for group in GROUPS) + "\n", encoding="utf-8")
        (plugins / "Kestrova.ini").write_bytes(b"[Events]\r\nbOnCancel=0\r\n")
        (game / "bench.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")
        result = subprocess.run([os.environ["KESTROVA_WINE_RUN"], str(binaries / "Starfield.exe"), "bench.txt"],
                                cwd=game, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=3600)
    out = result.stdout.splitlines()
    if result.returncode != 0:
        sys.exit(f"plugin_bench: the host ended with {result.returncode}:\n{result.stderr}")

    repeats = [float(m.group(3)) for m in map(REPEAT.match, out) if m]
    memory = [int(m.group(2)) for m in map(MEMORY.match, out) if m]
    leaks = [line for line in out if line.startswith("leaks: ")]
    # The four repeats of the memory part come first, then one line per timed run.
    times = {}
    for name, us in zip(timed, repeats[4:]):
        times.setdefault(name, []).append(us)
    median = {name: statistics.median(values) for name, values in times.items()}

    log = hostrun.log_path().read_text(encoding="utf-8", errors="replace")
    if EVENT_LINE not in log or REQUEST_LINES[-1] not in log:
        sys.exit("plugin_bench: the plug-in's log lacks the lines the floor writes: the floor is stale")

    def row(name, value, note=""):
        print(f"  {name:<34} {value:>10}  {note}")

    print(f"Kestrova in the stand-in host, {args.count} runs each, median of {args.rounds} rounds "
          f"(wine {subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()}, "
          f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} at the end)")
    print(f"plug-in: {plugin}")
    print("per run, microseconds:")
    for name in ["empty", "floor event line", "host event calls", "event", "host event reads",
                 "event switched off", "floor reply line", "floor request lines", "request"]:
        row(name, f"{median[name]:.3f}")
    # The host's share keeps the host's loop and event delivery; the log line, written through the
    # loop and the message dispatch, loses that loop.
    line = median["floor event line"] - median["empty"]
    print("one event apart, microseconds:")
    row("host's share, forwarded event", f"{median['host event calls']:.3f}",
        "loop, delivery, two reads and releases, the CGF line run")
    row("its log line", f"{line:.3f}", "the floor's line less the host's loop")
    row("Kestrova's own, forwarded event", f"{median['event'] - median['host event calls'] - line:.3f}",
        "event - host's share - log line")
    row("host's share, switched off", f"{median['host event reads']:.3f}", "loop, delivery, two reads and releases")
    row("Kestrova's own, switched off", f"{median['event switched off'] - median['host event reads']:.3f}",
        "event switched off - host's share")
    event_ratio = median["event"] / median["floor event line"]
    print("ratios (target: event at most 1.5x its log line):")
    row("event / its log line", f"{event_ratio:.2f}x", "PASS" if event_ratio <= 1.5 else "MISSED")
    row("event switched off / log line", f"{median['event switched off'] / median['floor event line']:.2f}x")
    row("request / one reply-length line", f"{median['request'] / median['floor reply line']:.2f}x",
        "a request writes three lines")
    row("request / its three log lines", f"{median['request'] / median['floor request lines']:.2f}x",
        "PASS" if median['request'] / median['floor request lines'] <= 1.5 else "MISSED")
    growth = memory[1] - memory[0]
    print(f"memory (committed private bytes; target: growth at most 65536):")
    row("after 1,000 events + requests", f"{memory[0]}")
    row(f"after {args.count} more of each", f"{memory[1]}")
    row("growth", f"{growth}", "PASS" if growth <= 65536 else "MISSED")
    row("host counters", "zero" if leaks and all(l == LEAKS for l in leaks) else "; ".join(leaks),
        "PASS" if leaks and all(l == LEAKS for l in leaks) else "MISSED")


if __name__ == "__main__":
    main()
