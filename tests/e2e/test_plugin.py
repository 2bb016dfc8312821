"""End-to-end: the real Kestrova.dll loaded by the stand-in host as the script extender would load
it, driven by scenarios. Each test runs the host in a game folder of its own."""

import os
import re
import unittest
from pathlib import Path

from hostrun import AMOUNT, DATA, NOT_HELD, REGISTERED, STAR_MAP, run_host, star_map

I, W, E = "I", "W", "E"
NO_MENU = "GetAS3VariableAsString   -->   theMenu is nullptr."
CREATING = "Kestrova   -->   HandleOnPostDataLoad: Kestrova.ini couldn't be found. Creating one..."
NOT_CREATED = ("Kestrova   -->   HandleOnPostDataLoad: Kestrova.ini couldn't be found and couldn't "
               "create one. Continuing with the default settings...")
NOT_REGISTERED = ("Install_Command_KestrovaPapyrusCallback: error: KestrovaRequestCallback command "
                  "couldn't be registered.")
CONSOLE_MESSAGE = ("console: ERROR: Install_Command_KestrovaPapyrusCallback command "
                   "'KestrovaRequestCallback' couldn't be registered. This command will not work.")
DEFAULT_KEYS = [
    "[Papyrus]", "sScriptName=KestrovaReceiverScript", "[Events]",
    "bLandingInputInProgress=1", "bMarkerGroupContainerVisibilityChanged=1",
    "bMarkerGroupEntryClicked=1", "bMarkerGroupEntryHoverChanged=1", "bShowRealCursor=1",
    "bQuickSelectChange=1", "bOnHintButtonClicked=1", "bGalaxyFocusSystem=1", "bOnCancel=1",
    "bOnClearRoute=1", "bOnOutpostEntrySelected=1", "bExecuteRoute=1", "bSaveLoadEvent=1"]
STAR_MAP_EVENTS = [
    ("StarMapMenu_LandingInputInProgress", "OnLandingInputInProgress"),
    ("StarMapMenu_MarkerGroupContainerVisibilityChanged", "OnMarkerGroupContainerVisibilityChanged"),
    ("StarMapMenu_MarkerGroupEntryClicked", "OnMarkerGroupEntryClicked"),
    ("StarMapMenu_MarkerGroupEntryHoverChanged", "OnMarkerGroupEntryHoverChanged"),
    ("StarMapMenu_ShowRealCursor", "OnShowRealCursor"),
    ("StarMapMenu_QuickSelectChange", "OnQuickSelectChange"),
    ("StarMapMenu_OnHintButtonClicked", "OnHintButtonClicked"),
    ("StarMapMenu_Galaxy_FocusSystem", "OnGalaxyFocusSystem"),
    ("StarMapMenu_OnCancel", "OnCancel"),
    ("StarMapMenu_OnClearRoute", "OnClearRoute"),
    ("StarMapMenu_OnOutpostEntrySelected", "OnOutpostEntrySelected"),
    ("StarMapMenu_ExecuteRoute", "OnExecuteRoute"),
]

# Start-up registers one sink with each source: the star map ones in the order listed above, then
# the save/load one, then the UI object's menu open/close one.
SINK_ORDER = [event for event, _ in STAR_MAP_EVENTS] + ["SaveLoadEvent", "MenuOpenCloseEvent"]


def ini_lines(data):
    return [line for line in data.decode("latin-1").splitlines() if line.strip()]


def reply(value, script="KestrovaReceiverScript"):
    return f"papyrus: {script}.OnRequestedCallback {value}"


def sink_lines(first, taken_over):
    """The host's sinks lines for one start-up's registrations, numbered from first."""
    return [f"sink: {first + i} {source} (commands taken over: {taken_over})"
            for i, source in enumerate(SINK_ORDER)]


class HostTestCase(unittest.TestCase):
    def run_ok(self, scenario, **kwargs):
        run = run_host(scenario, **kwargs)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run


class WorkedExamples(HostTestCase):
    def test_marker_click_reaches_the_receiver_with_both_readings(self):
        run = self.run_ok(["boot", *star_map("75", "12.5 LY"), "event StarMapMenu_MarkerGroupEntryClicked"])
        line = 'CGF "KestrovaReceiverScript.OnMarkerGroupEntryClicked" 75.000000 12.500000'
        self.assertEqual(run.stdout, [f"> {line}",
                                      "papyrus: KestrovaReceiverScript.OnMarkerGroupEntryClicked 75.000000 12.500000"])
        self.assertIn((I, f"PapyrusCallbackEx   -->    Executing console command = {line}"), run.log)

    def test_max_fuel_range_request_open_and_closed_and_unknown(self):
        run = self.run_ok(["boot", *star_map("75", "30"),
                           "console KestrovaRequestCallback MaxFuelRange",
                           f"hide {STAR_MAP}",
                           "console KestrovaRequestCallback MaxFuelRange",
                           "console KestrovaRequestCallback abc"])
        self.assertEqual(run.papyrus(), [reply("30.000000"), reply("-1"), reply("-1")])
        start = run.log.index((I, "KestrovaPapyrusCallback   ->   MaxFuelRange"))
        self.assertEqual(run.log[start:start + 3], [
            (I, "KestrovaPapyrusCallback   ->   MaxFuelRange"),
            (I, "KestrovaPapyrusCallback   ->   detected parameter = 'maxfuelrange'"),
            (I, 'KestrovaRequestedCallback   -->    Executing console command = '
                'CGF "KestrovaReceiverScript.OnRequestedCallback" 30.000000')])


def readme_block(containing):
    """The manual's (host/README.md) indented example block that holds the line containing, as its
    lines."""
    manual = Path(__file__).resolve().parents[2] / "host" / "README.md"
    blocks = re.findall(r"(?:^    \S.*\n)+", manual.read_text(encoding="utf-8"), re.MULTILINE)
    found = [block for block in blocks if containing in block]
    assert len(found) == 1, f"{len(found)} blocks of host/README.md hold {containing!r}"
    return [line[4:] for line in found[0].splitlines()]


class ReadmeExamples(HostTestCase):
    def test_the_thread_example_runs_clean(self):
        """The threads example as the manual prints it: the readings are there, so nothing on
        standard error repeats and no line is a note, an error or a repeat count."""
        run = self.run_ok(readme_block("together 1000"))
        lines = [line for line in run.stderr.splitlines() if line.strip()]
        self.assertEqual(len(lines), len(set(lines)), run.stderr)
        self.assertFalse([line for line in lines if not line.startswith(("host: wrote", "sfse: "))], run.stderr)
        self.assertIn(reply("75.000000"), run.papyrus())


class Settings(HostTestCase):
    def test_settings_prints_what_the_last_reload_read(self):
        """Nothing is read before the first save or load; then the fourteen values of the last
        reload, from the plug-in's log, in the order it logs them."""
        run = self.run_ok(["boot", "settings", "event SaveLoadEvent", "settings", "copy Next.ini "
                           "Data/SFSE/Plugins/Kestrova.ini", "event SaveLoadEvent", "settings"],
                          ini=b"[Papyrus]\r\nsScriptName=MyFuelReceiver\r\n[Events]\r\nbOnCancel=0\r\n",
                          files={"Next.ini": b"[Papyrus]\r\nsScriptName=OtherReceiver\r\n"})
        settings = [line for line in run.stdout if line.startswith("settings: ")]
        keys = [key.split("=")[0] for key in DEFAULT_KEYS if "=" in key]
        self.assertEqual(len(settings), 1 + 2 * len(keys), settings)
        self.assertEqual(settings[0], "settings: not read yet: Kestrova reads Kestrova.ini at each save or load "
                                      "(event SaveLoadEvent), and the scenario has sent none")
        first, last = settings[1:1 + len(keys)], settings[1 + len(keys):]
        self.assertEqual([line.split("=")[0] for line in first], [f"settings: {key}" for key in keys])
        self.assertEqual(first[0], "settings: sScriptName=MyFuelReceiver")
        self.assertIn("settings: bOnCancel=false", first)
        self.assertIn("settings: bOnClearRoute=true", first)
        self.assertEqual(last[0], "settings: sScriptName=OtherReceiver")
        self.assertIn("settings: bOnCancel=true", last)


class StarMapEvents(HostTestCase):
    def test_each_event_calls_its_function_with_the_payload(self):
        run = self.run_ok(["boot", *star_map("75", "12.5"), *[f"event {e}" for e, _ in STAR_MAP_EVENTS]])
        self.assertEqual(run.papyrus(), [f"papyrus: KestrovaReceiverScript.{f} 75.000000 12.500000"
                                         for _, f in STAR_MAP_EVENTS])

    def test_without_the_star_map_the_payload_is_minus_one_twice(self):
        run = self.run_ok(["boot", "event StarMapMenu_OnCancel"])
        self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel -1 -1"])
        self.assertEqual(run.log_texts().count(NO_MENU), 2)

    def test_a_setting_takes_effect_at_the_save_after_start_up(self):
        ini = b"[Papyrus]\r\nsScriptName=OtherReceiver\r\n[Events]\r\nbOnCancel=0\r\n"
        run = self.run_ok(["boot",
                           "event StarMapMenu_OnCancel",        # start-up reads no settings
                           "event SaveLoadEvent",
                           "event StarMapMenu_OnCancel",        # switched off: no call, meter read
                           "event StarMapMenu_OnClearRoute"], ini=ini)
        self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel -1 -1",
                                         "papyrus: OtherReceiver.OnClearRoute -1 -1"])
        after_reload = run.log_texts()[run.log_texts().index(
            "Kestrova   -->   ReloadSettings: loaded bSaveLoadEvent -> true") + 1:]
        self.assertEqual(after_reload[:3], [NO_MENU, NO_MENU, NO_MENU])
        self.assertEqual(run.ini, ini)

    def test_a_save_in_the_pause_menu_keeps_the_settings(self):
        run = self.run_ok(["boot", "show PauseMenu", "event SaveLoadEvent", "event StarMapMenu_OnCancel"],
                          ini=b"[Events]\r\nbOnCancel=0\r\n")
        self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel -1 -1"])


class Requests(HostTestCase):
    def test_words_through_the_console(self):
        cases = [
            ("FuelConsumption", reply("4.500000")),
            ("FUELCONSUMPTION", reply("4.500000")),
            ('" fuelconsumption"', reply("-1")),
            ('"fuelconsumption "', reply("-1")),
            ("a", None),
            ("ab", reply("-1")),
            ("fuel", reply("-1")),
            ('""', None),
            ("", None),
            ("x" * 200, reply("-1")),
            ("y" * 255, reply("-1")),
        ]
        run = self.run_ok(["boot", *star_map("4.5", "30"),
                           *[f"console KestrovaRequestCallback {word}".rstrip() for word, _ in cases]])
        self.assertEqual(run.papyrus(), [r for _, r in cases if r is not None])
        texts = run.log_texts()
        self.assertEqual(texts.count("KestrovaPapyrusCallback   ->   CommandParameter is too short."), 3)
        self.assertIn("KestrovaPapyrusCallback   ->   " + "x" * 150, texts)
        self.assertIn("KestrovaPapyrusCallback   ->   " + "y" * 150, texts)
        self.assertIn("Execute_KestrovaRequestCallback: warning: parameter of 255 bytes cut to its first 150 bytes.",
                      texts)

    def test_lines_after_the_game_replaces_its_console_reach_the_new_one(self):
        # The plug-in reads the console object anew at every call: one that kept the first object
        # would send every line after the swap to an object that is no longer the console.
        cancel = "papyrus: KestrovaReceiverScript.OnCancel 75.000000 12.500000"
        run = self.run_ok(["boot", *star_map("75", "12.5 LY"), "event StarMapMenu_OnCancel", "newconsole",
                           "event StarMapMenu_OnCancel", "console KestrovaRequestCallback fuelconsumption",
                           "newconsole", "on script1 console KestrovaRequestCallback maxfuelrange"])
        self.assertEqual(run.papyrus(), [cancel, cancel, reply("75.000000"), reply("12.500000")])
        self.assertNotIn("is not the console object", run.stderr)

    def test_each_text_kind_is_read_and_released_before_the_star_map_closes(self):
        # The game frees the values a movie handed out (their characters, their managed string
        # nodes, their owner) with the menu: the plug-in copies each text and releases each value
        # within its read, so nothing of a showing is used after its close, on either thread.
        scenario = ["boot"]
        for kind in ("string", "managed", "wstring"):
            scenario += [f"var {STAR_MAP} {AMOUNT} {kind} 75", f"var {STAR_MAP} {DATA} {kind} 12.5 LY",
                         f"show {STAR_MAP}", "event StarMapMenu_OnCancel",
                         "on script1 console KestrovaRequestCallback fuelconsumption",
                         "console KestrovaRequestCallback maxfuelrange", f"hide {STAR_MAP}",
                         "on script1 console KestrovaRequestCallback maxfuelrange", "leaks"]
        run = self.run_ok(scenario)
        showing = ["papyrus: KestrovaReceiverScript.OnCancel 75.000000 12.500000", reply("75.000000"),
                   reply("12.500000"), reply("-1")]
        self.assertEqual(run.papyrus(), showing * 3)
        self.assertEqual(run.stdout.count("leaks: game strings 0, GFx values 0, managed strings 0"), 3)

    def test_unreadable_field_answers_the_marker(self):
        run = self.run_ok(["boot", *star_map("LY 4", "30"), "console KestrovaRequestCallback fuelconsumption"])
        self.assertEqual(run.papyrus(), [reply("stof_exception")])


class StartUp(HostTestCase):
    def test_first_start_creates_the_settings_file(self):
        run = self.run_ok(["boot"])
        self.assertEqual(ini_lines(run.ini), DEFAULT_KEYS)
        self.assertEqual(run.log[:2], [(I, "HandleOnPostDataLoad_kPostDataLoad"), (W, CREATING)])
        self.assertNotIn(NOT_CREATED, run.log_texts())
        self.assertRegex(run.log[2][1], r"^GetFirstConsoleCommand: info: found first console command at "
                                        r"address = Starfield\.exe \+ 0x[0-9A-F]+$")
        self.assertEqual(run.log[3:], [(I, REGISTERED)])

    def test_an_existing_file_is_left_byte_for_byte(self):
        for ini in (b"", b"[Events]\nbOnCancel=0\n", b"; the player's own\r\n[Papyrus]\r\nsScriptName = X\r\n"):
            with self.subTest(ini=ini):
                run = self.run_ok(["boot"], ini=ini)
                self.assertEqual(run.ini, ini)
                self.assertEqual([level for level, _ in run.log], [I, I, I])

    def test_messages_other_than_post_data_load_do_nothing(self):
        run = self.run_ok(["load", "message 0", "message 1", "message 3", "message 7",
                           "console KestrovaRequestCallback fuelconsumption"])
        self.assertEqual(run.log, [])
        self.assertIsNone(run.ini)
        self.assertEqual(run.papyrus(), [])

    def test_a_second_post_data_load_registers_again_and_reports_the_command(self):
        run = self.run_ok(["boot", "sinks", "message 2", "sinks", "event StarMapMenu_ExecuteRoute",
                           "console KestrovaRequestCallback ab"])
        # The command is taken over only after all fourteen registrations; the second start-up
        # registers all fourteen again with it still taken over, then fails to install it.
        first = sink_lines(1, 0)
        expected = first + [CONSOLE_MESSAGE] + first + sink_lines(len(SINK_ORDER) + 1, 1)
        self.assertEqual(run.stdout[:len(expected)], expected)
        texts = run.log_texts()
        second = texts.index("HandleOnPostDataLoad_kPostDataLoad", 1)
        self.assertEqual(texts[:second].count(REGISTERED), 1)
        self.assertEqual(texts[second + 2], NOT_REGISTERED)
        self.assertNotIn(CREATING, texts[second:])
        # Registered twice, the sink gets the event twice; the first installation still answers.
        self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnExecuteRoute -1 -1"] * 2 + [reply("-1")])

    def test_the_star_map_is_held_from_the_menu_callback_until_it_closes(self):
        run = self.run_ok(["boot", *star_map("1", "2"), "event StarMapMenu_OnCancel", f"hide {STAR_MAP}",
                           "event StarMapMenu_OnCancel"])
        self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel 1.000000 2.000000",
                                         "papyrus: KestrovaReceiverScript.OnCancel -1 -1"])


class FaultSwitches(HostTestCase):
    def test_missing_set_subgraph_to_debug(self):
        run = self.run_ok(["boot", "console KestrovaRequestCallback fuelconsumption"],
                          options=["--no-SetSubgraphToDebug"])
        self.assertEqual(run.log[-1], (E, NOT_REGISTERED))
        self.assertIn(CONSOLE_MESSAGE, run.stdout)
        self.assertEqual(run.papyrus(), [])

    def test_no_messaging_interface(self):
        run = self.run_ok(["boot", *star_map("1", "2"), "event StarMapMenu_OnCancel"], options=["--no-messaging"])
        self.assertEqual(run.log[0], (E, "SFSEPlugin_Load: error: messaging interface is nullptr, "
                                         "HandleOnPostDataLoad not registered."))
        # Start-up never ran, so no closing event would reach the plug-in: the star map is not held.
        self.assertIn((E, NOT_HELD), run.log)
        self.assertNotIn((I, "HandleOnMenuInterfaceEvent: GalaxyStarMapMenu variable filled."), run.log)
        self.assertIsNone(run.ini)
        self.assertEqual(run.papyrus(), [])

    def test_refused_listener(self):
        run = self.run_ok(["boot", "event StarMapMenu_OnCancel"], options=["--refuse-listener"])
        self.assertEqual(run.log, [(E, "Failed to register messaging listener for SFSE")])
        self.assertIsNone(run.ini)
        self.assertEqual(run.papyrus(), [])

    def test_no_menu_interface(self):
        run = self.run_ok(["boot", *star_map("1", "2"), "event StarMapMenu_OnCancel"],
                          options=["--no-menu-interface"])
        self.assertEqual(run.log[0], (E, "SFSEPlugin_Load: error: menu interface is nullptr, "
                                         "HandleOnMenuInterfaceEvent not registered."))
        self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel -1 -1"])

    def test_interfaces_newer_than_known_are_used(self):
        run = self.run_ok(["boot", *star_map("1", "2"), "event StarMapMenu_OnCancel"],
                          options=["--interface-version", "9"])
        self.assertEqual(run.log[:5], [(W, "interface definition is out of date")] * 5)
        self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel 1.000000 2.000000"])

    def test_no_ui_object(self):
        run = self.run_ok(["boot", *star_map("1", "2"), f"hide {STAR_MAP}", "event StarMapMenu_OnCancel"],
                          options=["--no-ui"])
        self.assertIn((E, "HandleOnPostDataLoad: error: GameUI is nullptr, KestrovaMenuOpenCloseEventClass "
                          "not registered."), run.log)
        self.assertEqual(run.log_texts().count(REGISTERED), 1)
        # Without the close sink a held menu would outlive its object once the game frees it: the
        # star map is not held, and reads as closed.
        self.assertIn((E, NOT_HELD), run.log)
        self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel -1 -1"])

    def test_microsoft_store_build(self):
        run = self.run_ok(["boot", *star_map("1", "2"), "event StarMapMenu_OnCancel"], options=["--store"])
        self.assertEqual(run.papyrus(), ["papyrus: KestrovaReceiverScript.OnCancel 1.000000 2.000000"])


class ReceiverCheck(HostTestCase):
    def test_the_example_receiver_declares_every_function_the_plugin_calls(self):
        receiver = Path(os.environ["KESTROVA_RECEIVER"]).read_bytes()
        run = self.run_ok(["boot", *star_map("1", "2"), *[f"event {e}" for e, _ in STAR_MAP_EVENTS],
                           "console KestrovaRequestCallback maxfuelrange"],
                          options=["--receiver", "KestrovaReceiverScript.psc"], files={"KestrovaReceiverScript.psc": receiver})
        self.assertEqual(len(run.papyrus()), 13)
        self.assertNotIn("papyrus: error:", run.stderr)

    def test_the_plugin_makes_the_calls_the_hosts_reference_lists(self):
        """--list-events is the host's own record of what Kestrova calls: the real plug-in calls
        those functions with those arguments on those events, those keys switch them off, and the
        example receiver script fits it all under --strict."""
        listed = run_host(None, options=["--list-events"], plugins=[])
        self.assertEqual(listed.returncode, 0, listed.stderr)
        # Each entry: its trigger two blanks in, then its function and INI key six blanks in.
        rows = []
        for line in listed.stdout[1:]:
            if not line.startswith("  "):
                break
            if not line.startswith("      "):
                rows.append([line.strip()])
            else:
                key = re.fullmatch(r"INI key (\S+), default (\S+)", line.strip())
                rows[-1] += list(key.groups()) if key else ["-", "-"] if line.strip() == "no INI key" else [line.strip()]
        events = [(trigger, signature.split("(")[0], signature.count("Float "), key, default)
                  for trigger, signature, key, default in rows if trigger.startswith("StarMapMenu_")]
        self.assertEqual(len(events), 12, rows)
        request = rows[-1]
        self.assertEqual((request[0].split(" ")[0], request[1]), ("KestrovaRequestCallback", "OnRequestedCallback(Float afValue)"))

        receiver = Path(os.environ["KESTROVA_RECEIVER"]).read_bytes()
        scenario = ["boot", f"show {STAR_MAP}", "fuel 75 12.5 LY", *[f"event {event[0]}" for event in events],
                    *[f"console KestrovaRequestCallback {word}" for word in request[0].split(" ")[1].split("/")]]
        run = self.run_ok(scenario, options=["--strict", "--receiver", "KestrovaReceiverScript.psc"],
                          files={"KestrovaReceiverScript.psc": receiver})
        self.assertEqual(run.papyrus(),
                         [f"papyrus: KestrovaReceiverScript.{function} " + " ".join(["75.000000", "12.500000"][:count])
                          for _, function, count, _, _ in events] + [reply("75.000000"), reply("12.500000")])
        self.assertNotIn("error", run.stderr)
        self.assertEqual({default for *_, default in events}, {"1"})

        switched_off = "[Events]\r\n" + "".join(f"{key}=0\r\n" for _, _, _, key, _ in events)
        run = self.run_ok(["boot", "event SaveLoadEvent", *scenario[1:-2]], ini=switched_off.encode())
        self.assertEqual(run.papyrus(), [])


if __name__ == "__main__":
    unittest.main()
