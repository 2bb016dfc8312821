"""Stress runs: the real Kestrova.dll under the game's threads for thousands of rounds. Star map
events and the star map shown and hidden on the interface thread (or hidden on the main thread),
fuel requests on script threads, and saves on the main thread with Kestrova.ini switching between
two files, all at once.
Whatever interleaving the threads took, the run must end without a fault and with the host's
counters at zero, every line the plug-in sent whole and naming a script the file held, every reply
a reading or -1, and every log line whole and in its pattern."""

import re
import unittest

from hostrun import AMOUNT, DATA, STAR_MAP, run_host

SCRIPTS = ["ReceiverA", "ReceiverB"]
# The two files differ in the script name and in two switches.
SETTINGS = {
    "a.ini": b"[Papyrus]\r\nsScriptName=ReceiverA\r\n[Events]\r\nbOnCancel=1\r\nbExecuteRoute=0\r\n",
    "b.ini": b"[Papyrus]\r\nsScriptName=ReceiverB\r\n[Events]\r\nbOnCancel=0\r\nbExecuteRoute=1\r\n; b\r\n",
}
INI = r"Data\SFSE\Plugins\Kestrova.ini"
REQUESTS = {"fuelconsumption": "75.000000", "maxfuelrange": "12.500000"}
NO_LEAKS = "leaks: game strings 0, GFx values 0, managed strings 0"

NAME = "(?:" + "|".join(SCRIPTS) + ")"
READING = r"(?:75\.000000|-1) (?:12\.500000|-1)"
REPLY = r"(?:75\.000000|12\.500000|-1)"
# Every line the host may print during the rounds: the console lines the plug-in ran and the
# Papyrus calls they made, the lines the scenario typed, and the block's closing line.
OUTPUT = re.compile("|".join([
    rf'> CGF "{NAME}\.(?:OnCancel|OnExecuteRoute)" {READING}',
    rf"papyrus: {NAME}\.(?:OnCancel|OnExecuteRoute) {READING}",
    rf'> CGF "{NAME}\.OnRequestedCallback" {REPLY}',
    rf"papyrus: {NAME}\.OnRequestedCallback {REPLY}",
    r"> KestrovaRequestCallback (?:fuelconsumption|maxfuelrange)",
    r"together: \d+ rounds on \d+ threads in [0-9.]+ ms",
    r"repeat: 3 runs in [0-9.]+ ms \([0-9.]+ us each\)",
]))
# Every log line of the rounds (the start-up's lines are taken from a run of its own).
SWITCH_KEYS = ["bLandingInputInProgress", "bMarkerGroupContainerVisibilityChanged", "bMarkerGroupEntryClicked",
               "bMarkerGroupEntryHoverChanged", "bShowRealCursor", "bQuickSelectChange", "bOnHintButtonClicked",
               "bGalaxyFocusSystem", "bOnCancel", "bOnClearRoute", "bOnOutpostEntrySelected", "bExecuteRoute",
               "bSaveLoadEvent"]
LOG = re.compile("|".join([
    r"SaveLoadEvent   -->   Event received\.  bIsMainMenuOpen = \[0\]\. bIsPauseMenuOpen \[0\]\. Reloading settings\.\.\.",
    rf"Kestrova   -->   ReloadSettings: loaded sScriptName -> {NAME}",
    r"Kestrova   -->   ReloadSettings: loaded (?:" + "|".join(SWITCH_KEYS) + ") -> (?:true|false)",
    r"KestrovaPapyrusCallback   ->   (?:fuelconsumption|maxfuelrange)",
    r"KestrovaPapyrusCallback   ->   detected parameter = '(?:fuelconsumption|maxfuelrange)'",
    rf'KestrovaRequestedCallback   -->    Executing console command = CGF "{NAME}\.OnRequestedCallback" {REPLY}',
    rf'PapyrusCallbackEx   -->    Executing console command = CGF "{NAME}\.(?:OnCancel|OnExecuteRoute)" {READING}',
    r"GetAS3VariableAsString   -->   theMenu is nullptr\.",
    r"MenuOpenCloseEvent: GalaxyStarMapMenu variable cleared\.",
    r"HandleOnMenuInterfaceEvent: GalaxyStarMapMenu variable filled\.",
]))


def stress_scenario(rounds, interface, scripts, main, quiet_requests=0):
    """Boots, reads a.ini once, opens the star map, then runs the block and closes the map. Each
    script thread makes its request once a round aloud, then quiet_requests more times quietly
    (which keeps it busy as long as the saves, and logs as much)."""
    return ["boot", f"var {STAR_MAP} {AMOUNT} string 75", f"var {STAR_MAP} {DATA} managed 12.5 LY",
            "event SaveLoadEvent", f"on interface show {STAR_MAP}",
            f"together {rounds}",
            *[f"on interface {line}" for line in interface],
            *[f"on script{n} console KestrovaRequestCallback {word}" for n, word in enumerate(scripts, 1)],
            *[f"on script{n} repeat {quiet_requests} console KestrovaRequestCallback {word}"
              for n, word in enumerate(scripts, 1) if quiet_requests],
            *main,
            "end", f"on interface hide {STAR_MAP}", "leaks"]


class StressRuns(unittest.TestCase):
    RUNS = {
        # Everything at once, with saves reading the file as it switches between a.ini and b.ini.
        "reloads_while_the_star_map_comes_and_goes": dict(
            rounds=1000,
            interface=["event StarMapMenu_OnCancel", "event StarMapMenu_ExecuteRoute", f"hide {STAR_MAP}",
                       f"show {STAR_MAP}", "repeat 3 event StarMapMenu_OnCancel"],
            scripts=["fuelconsumption", "maxfuelrange"], quiet_requests=3,
            main=[f"copy b.ini {INI}", "event SaveLoadEvent", f"copy a.ini {INI}", "event SaveLoadEvent"]),
        # The star map closing and opening as fast as it can while three scripts read it.
        "requests_while_the_star_map_closes": dict(
            rounds=2000,
            interface=[f"hide {STAR_MAP}", f"show {STAR_MAP}", "event StarMapMenu_OnCancel"],
            scripts=["fuelconsumption", "maxfuelrange", "fuelconsumption"],
            main=[]),
        # The star map shown on the interface thread and hidden on the main thread, with events on
        # both and a script reading it: whichever comes first, the game's order holds.
        "shown_and_hidden_on_two_threads": dict(
            rounds=2000,
            interface=[f"show {STAR_MAP}", "event StarMapMenu_OnCancel"],
            scripts=["maxfuelrange"],
            main=[f"hide {STAR_MAP}", "event StarMapMenu_OnCancel"]),
    }

    @classmethod
    def setUpClass(cls):
        boot = run_host(["boot"], files=SETTINGS, ini=SETTINGS["a.ini"])
        cls.start_up = set(boot.log_texts())

    def test_each_run_keeps_every_invariant(self):
        for name, run_spec in self.RUNS.items():
            with self.subTest(run=name):
                self.check_run(**run_spec)

    def check_run(self, rounds, interface, scripts, main, quiet_requests=0):
        run = run_host(stress_scenario(rounds, interface, scripts, main, quiet_requests), files=SETTINGS,
                       ini=SETTINGS["a.ini"], timeout=600)
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        self.assertNotIn("game: error", run.stderr)
        self.assertEqual(run.stdout[-1], NO_LEAKS)
        self.assertEqual(run.stdout.count(NO_LEAKS), 1, "the counters were not back at zero at the end")
        odd = [line for line in run.stdout[:-1] if not OUTPUT.fullmatch(line)]
        self.assertEqual(odd[:5], [], f"{len(odd)} lines of output out of their pattern")

        # Every request was answered once, through the console, with its own reading or -1, and
        # each was made on the script thread that asked it, the quiet ones too.
        for word, reading in REQUESTS.items():
            asked = rounds * scripts.count(word)
            self.assertEqual(run.stdout.count(f"> KestrovaRequestCallback {word}"), asked)
            self.assertEqual(len(run.log_threads(f"KestrovaPapyrusCallback   ->   {word}")), scripts.count(word),
                             f"the requests for {word} ran on other threads than the scripts that asked")
        replies = [line for line in run.stdout if line.startswith("papyrus: ") and ".OnRequestedCallback " in line]
        self.assertEqual(len(replies), rounds * len(scripts))
        self.assertEqual(len([line for line in run.stdout if line.startswith("papyrus: ")]),
                         len([line for line in run.stdout if line.startswith('> CGF "')]))

        # The log: every line whole, in its pattern, and one reload per save.
        self.assertEqual([text for level, text in run.log if level == "?"][:5], [], "log lines not whole")
        self.assertTrue(run.raw_log.endswith(b"\r\n"))
        rounds_log = [(level, text) for level, text in run.log if text not in self.start_up]
        odd_log = [text for _, text in rounds_log if not LOG.fullmatch(text)]
        self.assertEqual(odd_log[:5], [], f"{len(odd_log)} log lines out of their pattern")
        saves = 1 + rounds * main.count("event SaveLoadEvent")
        self.assertEqual(run.log_texts().count(
            "SaveLoadEvent   -->   Event received.  bIsMainMenuOpen = [0]. bIsPauseMenuOpen [0]. Reloading settings..."),
            saves)
        if f"copy b.ini {INI}" in main:
            # Both files were read: the script name followed the file.
            names = [text for text in run.log_texts() if "loaded sScriptName" in text]
            self.assertEqual(len(names), saves)
            self.assertEqual(names.count("Kestrova   -->   ReloadSettings: loaded sScriptName -> ReceiverB"),
                             rounds)


if __name__ == "__main__":
    unittest.main()
