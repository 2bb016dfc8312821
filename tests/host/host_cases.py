#!/usr/bin/env python3
"""Starfield.exe end to end: each case runs the host in a fresh game folder with the test plug-in
and compares what it prints.

  host_cases.py --list
  host_cases.py --case NAME      (in the environment ctest sets: see tests/support/hostrun.py)

Expected standard output is the whole output, line by line; an entry starting with "re:" is a
regular expression for that line. Expected standard error entries must each appear in it ("re:": a
regular expression that must match somewhere in it, ^ and $ at each line).
"""
import argparse
import os
import re
import shutil
import sys

from hostrun import run_host

PLUGINS = ["TestPlugin.dll", "TestPluginNoRecord.dll", "TestPluginOldGame.dll"]
P = "console: test-plugin: "
LOAD = [P + "load: handle 1"] + [P + f"interface {i}: version {v}" for i, v in
                                 [(1, 1), (2, 1), (3, 2), (4, 1), (5, 2)]] + [P + "interface 6: null"]
BOOTED = LOAD + [P + "listener: registered", P + "message 2 from SFSE",
                 P + "command TestPluginProbe installed at record 0x1190"]
LOADED = "sfse: loaded TestPlugin.dll: Kestrova host test plug-in version 0.0.0.1"
SKIPS = ["sfse: skipped TestPluginNoRecord.dll: it exports no SFSEPlugin_Version record",
         "sfse: skipped TestPluginOldGame.dll: it supports game version 1.9.67.0, not the running 1.9.71.0"]

# The sources the test plug-in registers two sinks with each, in its order.
SOURCES = ["StarMapMenu_LandingInputInProgress", "StarMapMenu_MarkerGroupContainerVisibilityChanged",
           "StarMapMenu_MarkerGroupEntryClicked", "StarMapMenu_MarkerGroupEntryHoverChanged",
           "StarMapMenu_ShowRealCursor", "StarMapMenu_QuickSelectChange", "StarMapMenu_OnHintButtonClicked",
           "StarMapMenu_Galaxy_FocusSystem", "StarMapMenu_OnCancel", "StarMapMenu_OnClearRoute",
           "StarMapMenu_OnOutpostEntrySelected", "StarMapMenu_ExecuteRoute", "SaveLoadEvent",
           "MenuOpenCloseEvent"]


# The star map shown with a variable of four kinds, its root and a value of each kind kept, and
# closed: the values are still counted.
FREED_MENU_SETUP = ("boot\nvar GalaxyStarMapMenu s string x\nvar GalaxyStarMapMenu m managed y\n"
                    "var GalaxyStarMapMenu w wstring z\nvar GalaxyStarMapMenu n number 1\nshow GalaxyStarMapMenu\n"
                    "console TestPluginProbe keeproot\n"
                    + "".join(f"console TestPluginProbe keepvalue:{path}\n" for path in "smwn")
                    + "hide GalaxyStarMapMenu\nleaks\n")


def sink_lines(first, taken_over):
    """The sinks lines for one round of the test plug-in's registrations, numbered from first."""
    names = [name for name in SOURCES for _ in range(2)]
    return [f"sink: {first + i} {name} (commands taken over: {taken_over})" for i, name in enumerate(names)]


RECEIVER = """ScriptName KestrovaReceiverScript
; the receiver of the star map events
Function OnCancel(Float amount, Float range) Global
EndFunction
Function OnLocal(Float amount)
EndFunction
"""

VERSIONLIB = r"Data/SFSE/Plugins/versionlib-1-9-71-0.bin"
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
# The modders' manual: the host's options, scenario commands and exit codes.
MANUAL = os.path.join(os.path.dirname(README), "host", "README.md")
AMOUNT = "root1.Menu_mc.JumpData_mc.FuelMeter_mc.MeterAmount_mc.amount_tf.text"
DATA = "root1.Menu_mc.JumpData_mc.FuelMeter_mc.Data_mc.text_tf.text"


EXAMPLE_RECEIVER = os.path.join(os.path.dirname(README), "examples", "KestrovaReceiverScript.psc")


def whole_receiver():
    """The example receiver script: it declares every function Kestrova calls."""
    with open(EXAMPLE_RECEIVER, encoding="utf-8") as f:
        return f.read()


def receiver_line(start):
    """The line of the example receiver script that begins with start."""
    text = whole_receiver()
    return text[:text.index("\n" + start)].count("\n") + 2


def edited_receiver():
    """The example receiver script with one slip of each kind, and the lines the host reports for
    them (their line numbers found in the edited text)."""
    text = whole_receiver()
    edits = [("Function OnGalaxyFocusSystem(", "Function OnGalaxyFocusSytem("),
             ("Function OnCancel(Float afFuelConsumption, Float afMaxFuelRange) Global",
              "Function OnCancel(Float afFuelConsumption, Float afMaxFuelRange)"),
             ("Function OnClearRoute(Float afFuelConsumption, Float afMaxFuelRange)",
              "Function OnClearRoute(Float afFuelConsumption)"),
             ("Function OnExecuteRoute(Float afFuelConsumption, Float afMaxFuelRange)",
              "Function OnExecuteRoute(Float afFuelConsumption, Int afMaxFuelRange)")]
    for old, new in edits:
        assert text.count(old) == 1, old
        text = text.replace(old, new)
    removed = re.search(r"^Function OnShowRealCursor\(.*?^EndFunction\n", text, re.MULTILINE | re.DOTALL)
    text = text[:removed.start()] + text[removed.end():]

    def line(start):
        """The number of the line that begins with start."""
        return text[:text.index("\n" + start)].count("\n") + 2

    events = "(Float afFuelConsumption, Float afMaxFuelRange) Global"
    expected = [
        f"KestrovaReceiverScript.psc:{line('ScriptName')}: error: the script lacks OnShowRealCursor: Kestrova calls "
        f"Function OnShowRealCursor{events} on StarMapMenu_ShowRealCursor",
        f"KestrovaReceiverScript.psc:{line('Function OnGalaxyFocusSytem(')}: error: OnGalaxyFocusSytem is not a function Kestrova "
        f"calls; did you mean OnGalaxyFocusSystem? Kestrova calls Function OnGalaxyFocusSystem{events} on "
        "StarMapMenu_Galaxy_FocusSystem",
        f"KestrovaReceiverScript.psc:{line('Function OnCancel(')}: error: OnCancel is not declared Global, so CGF cannot call it; "
        f"Kestrova calls Function OnCancel{events}",
        f"KestrovaReceiverScript.psc:{line('Function OnClearRoute(')}: error: OnClearRoute takes 1 parameter, Kestrova passes 2; "
        f"Kestrova calls Function OnClearRoute{events}",
        f"KestrovaReceiverScript.psc:{line('Function OnExecuteRoute(')}: error: OnExecuteRoute: parameter 2 afMaxFuelRange is Int, "
        f"not Float; Kestrova calls Function OnExecuteRoute{events}"]
    return text, expected


def receiver_errors_in_order_on_standard_error(expected, file="KestrovaReceiverScript.psc:"):
    """The whole-script lines, in order, on standard error alone, after the address library line."""
    def check(out, err):
        lines = err.splitlines()
        found = [line for line in lines if line.startswith(file)]
        problems = [] if found == expected else [f"the receiver script's lines are {found}, expected {expected}"]
        if any(file in line for line in out):
            problems.append("a receiver script line went to standard output")
        if found and not lines[0].startswith("host: wrote the address library"):
            problems.append("the receiver script's lines came before the address library line")
        return problems
    return check


def usage_entries(out, section):
    """(name, arguments) of each line of one section of the usage text ("options" or "commands")."""
    entries, inside = [], False
    for line in out:
        if not line.startswith("  "):
            inside = line.startswith(section)
            continue
        if inside:
            words = re.split(r"\s{2,}", line.strip(), maxsplit=1)[0].split(" ")
            entries.append((words[0], " ".join(words[1:])))
    return entries


def readme_entries(heading):
    """(name, arguments) of the first column of the first table below a heading of the manual."""
    with open(MANUAL, encoding="utf-8") as f:
        text = f.read()
    section = text[text.index(heading) + len(heading):]
    entries = []
    for line in section.split("\n"):
        match = re.match(r"\| `([^`]+)` \|", line)
        if match:
            words = match.group(1).split(" ")
            entries.append((words[0], " ".join(words[1:])))
        elif entries and not line.startswith("|"):
            break
    return entries


def usage_matches_readme(out, err):
    """The usage text comes from the host's tables: the manual's tables must name the same."""
    problems = []
    for section, heading in [("options", "## Command line"), ("commands", "## Scenario language")]:
        usage, readme = usage_entries(out, section), readme_entries(heading)
        if not usage:
            problems.append(f"the usage text lists no {section}")
        if usage != readme:
            problems.append(f"host/README.md {heading!r} lists {readme}, the usage text {usage}")
    return problems


def readme_exit_codes():
    """(code, name) of each row of the manual's table of exit codes."""
    with open(MANUAL, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = lines.index("| code | name | when |")
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip("|").split("|")]
        rows.append((cells[0], cells[1]))
    return rows


def exit_codes_match_readme(out, err):
    """The usage text lists the host's exit codes from its one table of them: the manual's table of
    exit codes must hold the same codes with the same names, in the same order."""
    usage, readme = usage_entries(out, "exit codes"), readme_exit_codes()
    if not usage:
        return ["the usage text lists no exit codes"]
    return [] if usage == readme else [f"host/README.md's exit codes are {readme}, the usage text's {usage}"]


def readme_reference_rows():
    """The cells of the README's table of what Kestrova calls, its header row first."""
    with open(README, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = lines.index("| event or request | receiver function | INI key | default |")
    rows = []
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        if not line.startswith("|---"):
            rows.append([cell.strip().strip("`") for cell in line.strip("|").split("|")])
    return rows


def list_events_matches_readme(out, err):
    """--list-events prints the README's table of what Kestrova calls, and the two fuel meter paths
    the README names, in lines of at most 100 columns: each entry's name two blanks in, its
    details six blanks in."""
    sections = {}
    for line in out:
        if not line.startswith("  "):
            heading = line
            sections[heading] = []
        elif not line.startswith("      "):
            sections[heading].append([line.strip()])
        else:
            sections[heading][-1].append(line.strip())
    tables = list(sections.values())
    problems = [] if len(tables) == 2 else [f"--list-events printed {len(tables)} sections, expected 2"]
    problems += [f"a line of {len(line)} columns: {line}" for line in out if len(line) > 100]
    calls = []
    for entry in tables[0] if tables else []:
        key = re.fullmatch(r"INI key (\S+), default (\S+)", entry[-1])
        calls.append(entry[:2] + (list(key.groups()) if key else ["-", "-"] if entry[-1] == "no INI key" else
                                  [entry[-1]]))
    if calls != readme_reference_rows()[1:]:
        problems.append(f"README's table lists {readme_reference_rows()[1:]}, --list-events {calls}")
    with open(README, encoding="utf-8") as f:
        readme = f.read()
    fields = [[entry[0].split(" ")[0]] + entry[1:] for entry in tables[1]] if len(tables) > 1 else []
    if fields != [["amount", AMOUNT], ["data", DATA]]:
        problems.append(f"the fuel meter fields are {fields}")
    problems += [f"README lacks the path {field[1]}" for field in fields if f"`{field[1]}`" not in readme]
    return problems


def help_lists_everything(out, err):
    """help prints the usage text with every command, option and event name, once (not inside repeat)."""
    text = "\n".join(out)
    problems = [] if text.count("usage: Starfield.exe") == 1 else ["help printed the usage text not exactly once"]
    names = [f"  {name}" for name in ("load", "boot", "event NAME", "help", "quit", "--strict", "--receiver FILE.psc")]
    names += [name for name in SOURCES if name != "MenuOpenCloseEvent"]
    problems += [f"help lacks {name!r}" for name in names if name not in text]
    return problems


def manual_commands():
    """(name, arguments) of every scenario command, from the manual's table (held to the usage text)."""
    return readme_entries("## Scenario language")


def help_command_prints_each_commands_text(out, err):
    """help COMMAND prints, for every command, its usage row with the summary, then a longer text of
    its own; the commands' blocks come in the order asked, and no two texts are the same. Inside
    repeat it prints nothing: the repeat's own line comes last."""
    blocks, problems = [], []
    if not out or not out[-1].startswith("repeat: 2 runs"):
        return ["help COMMAND inside repeat printed more than the repeat's line"]
    for line in out[:-1]:
        if line.startswith("  ") and blocks:
            blocks[-1][1].append(line.strip())
        else:
            blocks.append((line, []))
    expected = manual_commands()
    if len(blocks) != len(expected):
        return [f"help COMMAND printed {len(blocks)} blocks for {len(expected)} commands"]
    for (name, arguments), (head, body) in zip(expected, blocks):
        if not head.startswith(" ".join(filter(None, [name, arguments])) + ": ") or len(head) < len(name) + 10:
            problems.append(f"help {name} begins {head!r}")
        if not body:
            problems.append(f"help {name} printed no longer text")
    texts = [" ".join(body) for _, body in blocks]
    problems += [f"help {expected[i][0]} printed the text of another command"
                 for i, text in enumerate(texts) if texts.index(text) != i]
    return problems


def complains_twice_of_loading_again(out, err):
    count = err.count("sfse: the plug-ins are already loaded")
    return [] if count == 2 else [f"{count} complaints of loading again, expected 2"]


def menu_changes_come_whole(out, err):
    """Each showing of the star map reaches the plug-in whole (its menu callback, then both sinks
    hear it open) and so does each closing (both sinks hear it close): a show and a hide on two
    threads come one after the other, 300 of each."""
    lines = [line[len(P):] for line in out if line.startswith(P + "menu ")]
    shown = ["menu callback: GalaxyStarMapMenu (movie yes, root yes)",
             "menu sink 1: GalaxyStarMapMenu opening (open 1)", "menu sink 2: GalaxyStarMapMenu opening (open 1)"]
    problems, i, counts = [], 0, {"shown": 0, "hidden": 0}
    while i < len(lines) and not problems:
        if lines[i:i + 3] == shown:
            counts["shown"] += 1
            i += 3
        elif re.fullmatch(r"menu sink 1: GalaxyStarMapMenu closing \(open [01]\)", lines[i]) and \
                i + 1 < len(lines) and lines[i + 1] == lines[i].replace("sink 1", "sink 2"):
            counts["hidden"] += 1
            i += 2
        else:
            problems.append(f"menu line {i} out of its order: {lines[i:i + 3]}")
    if counts != {"shown": 300, "hidden": 300}:
        problems.append(f"showings and closings {counts}, expected 300 each")
    return problems


def every_typed_line_reached_the_plugin(out, err):
    """1,000 rounds of typed lines on three script threads while the main thread replaces the
    console: each line reached the probe."""
    counts = [out.count(P + f"probe length 1: '{n}'") for n in (1, 2, 3)]
    return [] if counts == [1000] * 3 else [f"the probe ran {counts} times, expected 1000 each"]


SINKS_RACE_ROUNDS = 40


def sinks_reports_come_whole(out, err):
    """sinks and memory on the main thread while the interface thread's post-data-load message
    registers 28 sinks per round: every line is one the host prints, and each sinks report is the
    registrations of one moment, numbered from 1 in the order the test plug-in made them. How many
    a report inside the block sees is the threads' scheduling (on two cores the main thread may end
    its rounds before the first registration): the report after the block sees them all."""
    order = [name for name in SOURCES for _ in range(2)]
    forms = [r"sink: (\d+) (\w+) \(commands taken over: \d+\)",
             r"memory: private bytes \d+, committed private bytes \d+",
             re.escape(P) + r"(listener: registered|message 2 from SFSE|command TestPluginProbe installed at record "
             r"0x1190|command: no SetSubgraphToDebug before 0x1245)",
             r"together: \d+ rounds on \d+ threads in [0-9.]+ ms", r"leaks: game strings 0, GFx values 0, managed strings 0"]
    problems, previous, largest = [], 0, 0
    if out[:len(LOAD)] != LOAD:
        problems.append("the run does not begin with the test plug-in's load lines")
    for number, line in enumerate(out[len(LOAD):], len(LOAD) + 1):
        if not any(re.fullmatch(form, line) for form in forms):
            problems.append(f"line {number} is malformed: {line[:120]!r}")
            continue
        sink = re.fullmatch(forms[0], line)
        if sink:
            index = int(sink.group(1))
            expected = order[(index - 1) % len(order)]
            if index != 1 and index != previous + 1:
                problems.append(f"line {number}: sink {index} follows sink {previous}")
            elif sink.group(2) != expected:
                problems.append(f"line {number}: sink {index} is {sink.group(2)}, not {expected}")
            previous, largest = index, max(largest, index)
    memory = sum(line.startswith("memory: ") for line in out)
    if not problems and (memory != SINKS_RACE_ROUNDS or largest != len(order) * SINKS_RACE_ROUNDS):
        problems.append(f"{memory} memory reports and sinks reports of at most {largest} sinks")
    return problems[:10]


CASES = {
    "usage_text_and_readme_tables_list_the_same_commands_and_options": dict(
        args=["--help"], check=usage_matches_readme),
    "usage_text_and_readme_list_the_same_exit_codes": dict(
        args=["--help"], check=exit_codes_match_readme),
    "list_events_and_readme_list_the_same_calls_and_fuel_meter_paths": dict(
        args=["--list-events"], check=list_events_matches_readme, stderr=[], no_stderr=["error"]),
    "load_skips_plugins_without_record_or_for_other_versions": dict(
        scenario="load\n", stdout=LOAD + [P + "listener: registered"], stderr=SKIPS + [LOADED]),
    "plugin_option_loads_only_that_plugin": dict(
        args=["--plugin", r"Data\SFSE\Plugins\TestPlugin.dll"], scenario="load\n",
        stdout=LOAD + [P + "listener: registered"], stderr=[LOADED], no_stderr=["skipped"]),
    # A --plugin that cannot be read is an input file like the scenario: found before anything is written.
    "plugin_option_with_a_missing_file_fails_with_its_exit_code": dict(
        args=["--plugin", "Nope.dll"], scenario="boot\nleaks\n", stdout=[],
        stderr=[r"re:^host: error: cannot read the --plugin DLL Nope\.dll: \w.*$"],
        no_stderr=["Unknown error", "host: wrote"], exit=10, absent_after=[VERSIONLIB]),
    "plugin_option_with_a_file_that_is_not_a_dll_fails_with_its_exit_code": dict(
        files={"Notes.dll": "not a DLL\n"}, args=["--plugin", "Notes.dll"], scenario="load\nleaks\n", stdout=[],
        stderr=[r"re:^s\.txt:1: error: --plugin Notes\.dll: it cannot be loaded as a DLL: \w.*Notes\.dll.*$"],
        no_stderr=["Unknown error", "%1"], exit=6),
    "plugin_option_with_a_folder_fails_with_its_exit_code": dict(
        args=["--plugin", r"Data\SFSE"], scenario="load\n", stdout=[],
        stderr=["host: error: cannot read the --plugin DLL Data\\SFSE: it is a folder, not a DLL"], exit=10),
    "boot_without_plugins_says_none_was_found": dict(
        plugins=None, scenario="boot\n", stdout=[],
        stderr=[r"re:^sfse: no plug-in found: the plug-in folder \S+\\Data\\SFSE\\Plugins holds no \.dll file\r?$"],
        no_stderr=["sfse: loaded"]),
    "boot_with_only_skipped_plugins_says_none_was_loaded": dict(
        plugins=None, files={r"Data/SFSE/Plugins/TestPluginNoRecord.dll": "TestPluginNoRecord.dll"},
        scenario="boot\n", stdout=[],
        stderr=[SKIPS[0], r"re:^sfse: no plug-in loaded: each DLL in \S+ was skipped\r?$"]),
    "a_file_that_is_not_a_dll_is_skipped_with_the_system_reason": dict(
        files={r"Data/SFSE/Plugins/Notes.dll": "not a DLL\n"}, scenario="load\n",
        stdout=LOAD + [P + "listener: registered"],
        stderr=[LOADED, r"re:^sfse: skipped Notes\.dll: it cannot be loaded as a DLL: \w.*Notes\.dll.*$"],
        no_stderr=["Unknown error", "%1"]),
    "no_messaging_answers_null": dict(
        args=["--no-messaging"], scenario="boot\n",
        stdout=[l if "interface 1:" not in l else P + "interface 1: null" for l in LOAD]),
    "no_menu_interface_answers_null_and_reports_no_menu": dict(
        args=["--no-menu-interface"], scenario="load\nshow GalaxyStarMapMenu\n",
        stdout=[l if "interface 3:" not in l else P + "interface 3: null" for l in LOAD]
        + [P + "listener: registered"]),
    "refused_listener_hears_no_message": dict(
        args=["--refuse-listener"], scenario="boot\nmessage 0\n", stdout=LOAD + [P + "listener: refused"]),
    "interface_version_is_reported_by_every_interface": dict(
        args=["--interface-version", "7"], scenario="load\n",
        stdout=[P + "load: handle 1"] + [P + f"interface {i}: version 7" for i in range(1, 6)]
        + [P + "interface 6: null", P + "listener: registered"]),
    "a_call_past_the_end_of_a_game_vtable_fails_the_scenario": dict(
        plugins=["TestPluginItaniumMenu.dll"], args=["--plugin", r"Data\SFSE\Plugins\TestPluginItaniumMenu.dll"],
        scenario="boot\nshow GalaxyStarMapMenu\nevent StarMapMenu_OnCancel\n",
        stdout=BOOTED + [P + "menu callback: (null) (movie yes, root yes)",
                         P + "menu sink 1: GalaxyStarMapMenu opening (open 1)",
                         P + "menu sink 2: GalaxyStarMapMenu opening (open 1)"],
        stderr=["game: error: IMenu: a call through vtable slot 2, past its last slot 1",
                "s.txt:2: error: a plug-in called a game object through a vtable slot it does not have"],
        exit=3),
    "messages_reach_the_listener_by_type": dict(
        scenario="load\nmessage 0\nmessage 3\nmessage 4294967295\n",
        stdout=LOAD + [P + "listener: registered", P + "message 0 from SFSE", P + "message 3 from SFSE",
                       P + "message 4294967295 from SFSE"]),
    "show_calls_menu_callbacks_then_marks_open_then_sends_the_event": dict(
        scenario="boot\nshow GalaxyStarMapMenu\nhide GalaxyStarMapMenu\nnoroot PauseMenu\nshow PauseMenu\n"
                 "nomovie MainMenu\nshow MainMenu\n",
        stdout=BOOTED + [
            P + "menu callback: GalaxyStarMapMenu (movie yes, root yes)",
            P + "menu sink 1: GalaxyStarMapMenu opening (open 1)",
            P + "menu sink 2: GalaxyStarMapMenu opening (open 1)",
            P + "menu sink 1: GalaxyStarMapMenu closing (open 1)",
            P + "menu sink 2: GalaxyStarMapMenu closing (open 1)",
            P + "menu callback: PauseMenu (movie yes, root no)",
            P + "menu sink 1: PauseMenu opening (open 1)",
            P + "menu sink 2: PauseMenu opening (open 1)",
            P + "menu callback: MainMenu (movie no, root no)",
            P + "menu sink 1: MainMenu opening (open 1)",
            P + "menu sink 2: MainMenu opening (open 1)"]),
    "events_go_to_sinks_in_order_and_stop_when_a_sink_says_so": dict(
        scenario="boot\nevent StarMapMenu_ExecuteRoute\nevent StarMapMenu_OnCancel\nevent SaveLoadEvent\n",
        stdout=BOOTED + [P + "event StarMapMenu_ExecuteRoute sink 1", P + "event StarMapMenu_ExecuteRoute sink 2",
                         P + "event StarMapMenu_OnCancel sink 1",
                         P + "event SaveLoadEvent sink 1", P + "event SaveLoadEvent sink 2"]),
    "console_parses_cgf_and_command_parameters": dict(
        scenario="boot\n"
                 "console CGF \"KestrovaReceiverScript.OnCancel\" 75.000000 12.500000\n"
                 "console TestPluginProbe \"two words\"\n"
                 "console TestPluginProbe \"\"\n"
                 "console TestPluginProbe\n"
                 "console testpluginprobe " + "x" * 255 + "\n"
                 "console TestPluginProbe " + "x" * 256 + "\n",
        stdout=BOOTED + [
            "> CGF \"KestrovaReceiverScript.OnCancel\" 75.000000 12.500000",
            "papyrus: KestrovaReceiverScript.OnCancel 75.000000 12.500000",
            "> TestPluginProbe \"two words\"", P + "probe length 9: 'two words'",
            "> TestPluginProbe \"\"", P + "probe length 0: ''",
            "> TestPluginProbe", P + "probe length 0: ''",
            "> testpluginprobe " + "x" * 255, P + "probe length 255: '" + "x" * 40 + "'...",
            "> TestPluginProbe " + "x" * 256, "console: TestPluginProbe: the parameter is longer than 255 bytes"]),
    "movie_variables_of_every_kind": dict(
        scenario="boot\nshow GalaxyStarMapMenu\n"
                 "var GalaxyStarMapMenu s string  30 ly\nvar GalaxyStarMapMenu w wstring \u00e9\n"
                 "var GalaxyStarMapMenu b bool false\nvar GalaxyStarMapMenu n number 42\n"
                 "var GalaxyStarMapMenu o object\n"
                 "console TestPluginProbe var:s\nconsole TestPluginProbe var:w\nconsole TestPluginProbe var:b\n"
                 "console TestPluginProbe var:n\nconsole TestPluginProbe var:o\n"
                 "unset GalaxyStarMapMenu s\nconsole TestPluginProbe var:s\n",
        stdout_tail=["> TestPluginProbe var:s", P + "var s: string ' 30 ly'",
                     "> TestPluginProbe var:w", P + "var w: wstring 00E9",
                     "> TestPluginProbe var:b", P + "var b: bool false",
                     "> TestPluginProbe var:n", P + "var n: number 42.000000",
                     "> TestPluginProbe var:o", P + "var o: object",
                     "> TestPluginProbe var:s", P + "var s: not found"]),
    "without_SetSubgraphToDebug_the_takeover_fails": dict(
        args=["--no-SetSubgraphToDebug"], scenario="boot\nconsole TestPluginProbe x\n",
        stdout=BOOTED[:-1] + [P + "command: no SetSubgraphToDebug before 0x1245", "> TestPluginProbe x",
                              "console: Script command \"TestPluginProbe\" not found."]),
    "without_ui_there_is_no_menu_source": dict(
        args=["--no-ui"], scenario="boot\n",
        stdout=LOAD + [P + "listener: registered", P + "message 2 from SFSE", P + "no UI object: no menu open/close sinks",
                       P + "command TestPluginProbe installed at record 0x1190"]),
    "sinks_lists_registrations_in_order_with_the_commands_taken_over_before_them": dict(
        scenario="load\nsinks\nmessage 2\nrepeat 3 sinks\nmessage 2\nsinks\n",
        stdout=BOOTED + [r"re:repeat: 3 runs in [0-9.]+ ms \([0-9.]+ us each\)",
                         P + "message 2 from SFSE", P + "command: no SetSubgraphToDebug before 0x1245"]
        + sink_lines(1, 0) + sink_lines(29, 1)),
    "sinks_without_ui_lacks_the_menu_source": dict(
        args=["--no-ui"], scenario="boot\nsinks\n",
        stdout=LOAD + [P + "listener: registered", P + "message 2 from SFSE", P + "no UI object: no menu open/close sinks",
                       P + "command TestPluginProbe installed at record 0x1190"] + sink_lines(1, 0)[:-2]),
    "counters_show_what_was_kept": dict(
        scenario="boot\nshow GalaxyStarMapMenu\nvar GalaxyStarMapMenu m managed x\nconsole TestPluginProbe var:m\n"
                 "leaks\nconsole TestPluginProbe leakvalue:m\nconsole TestPluginProbe leakstring\nleaks\n",
        stdout_tail=["> TestPluginProbe var:m", P + "var m: managed 'x'",
                     "leaks: game strings 0, GFx values 0, managed strings 0",
                     "> TestPluginProbe leakvalue:m", P + "var m: managed 'x'",
                     "> TestPluginProbe leakstring", P + "kept a game string",
                     "leaks: game strings 1, GFx values 1, managed strings 1",
                     "leaks: game strings 1, GFx values 1, managed strings 1"]),
    # Each fault the game raises inside the probe's reading is caught above the plug-in, where the
    # command handler was called: one line names it, the run goes on, and nothing is left
    # handed out (GetVariable faults before it fills the value, the release after it took it back).
    "a_fault_raised_inside_a_plugin_call_is_caught_above_it_and_the_run_goes_on": dict(
        scenario="boot\nshow GalaxyStarMapMenu\nvar GalaxyStarMapMenu m managed x\n"
                 "fault getvariable av\nconsole TestPluginProbe var:m\n"
                 "fault getvariable cxx\nconsole TestPluginProbe var:m\nfault getvariable off\n"
                 "fault release av\nconsole TestPluginProbe var:m\nfault release off\n"
                 "console TestPluginProbe var:m\nleaks\n",
        stdout_tail=["> TestPluginProbe var:m", "> TestPluginProbe var:m",
                     "> TestPluginProbe var:m", P + "var m: managed 'x'",
                     "> TestPluginProbe var:m", P + "var m: managed 'x'",
                     "leaks: game strings 0, GFx values 0, managed strings 0"],
        stderr=["game: caught exception 0xC0000005 raised inside a plug-in call "
                "(the command handler of TestPluginProbe)",
                "game: caught exception 0xE06D7363 raised inside a plug-in call "
                "(the command handler of TestPluginProbe)"],
        no_stderr=["game: error"],
        check=lambda out, err: [] if err.count("game: caught exception 0xC0000005") == 2 else
        ["the two access violations were not each reported"]),
    "unknown_command_stops_with_its_line_number": dict(
        scenario="# a comment\n\nbogus here\nconsole never run\n", stdout=[],
        stderr=["s.txt:3: error: unknown command \"bogus\""], exit=2),
    # The scenario is parsed whole first: a slip anywhere stops the run before anything runs or
    # is written.
    "malformed_argument_stops_with_its_line_number_before_anything_runs": dict(
        scenario="leaks\nvar M p bool maybe\nleaks\n", stdout=[],
        stderr=["s.txt:2: error: var: bool takes true or false, not \"maybe\""], no_stderr=["host: wrote"], exit=2,
        absent_after=[VERSIONLIB]),
    "an_unknown_event_far_down_stops_the_run_before_anything_runs": dict(
        scenario="boot\n" + "leaks\n" * 38 + "event StarMapMenu_OnCancle\n", stdout=[],
        stderr=["s.txt:40: error: event: unknown event \"StarMapMenu_OnCancle\"; did you mean StarMapMenu_OnCancel?"],
        no_stderr=["host: wrote", "sfse:"], exit=2, absent_after=[VERSIONLIB]),
    # Standard input runs each line as it comes (a program may drive the host through a pipe): the
    # first bad line ends the run there.
    "piped_input_runs_each_line_as_it_comes": dict(
        args=["-"], stdin="leaks\nlod\nleaks\n", stdout=["leaks: game strings 0, GFx values 0, managed strings 0"],
        stderr=["-:2: error: unknown command \"lod\"; did you mean load?"], exit=2),
    "unknown_event_is_a_malformed_argument": dict(
        scenario="event OnCancel\n", stdout=[],
        stderr=["s.txt:1: error: event: unknown event \"OnCancel\"; did you mean StarMapMenu_OnCancel?"], exit=2),
    "unknown_command_and_option_get_the_nearest_name": dict(
        scenario="leaks\nlod\n", stdout=[],
        stderr=["s.txt:2: error: unknown command \"lod\"; did you mean load?"], exit=2),
    "unknown_option_gets_the_nearest_name": dict(
        args=["--recevier", "x.psc"], scenario="", stdout=[],
        stderr=["host: error: unknown option --recevier; did you mean --receiver?"], exit=2),
    "help_lists_the_commands_the_event_names_and_the_options": dict(
        scenario="help\nrepeat 2 help\n", check=help_lists_everything),
    # Each command's longer text lives with its type; repeat keeps it quiet like help alone.
    "help_command_prints_each_commands_longer_text": dict(
        scenario="".join(f"help {name}\n" for name, _ in manual_commands()) + "repeat 2 help load\n",
        check=help_command_prints_each_commands_text, no_stderr=["error"]),
    "help_of_an_unknown_command_gets_the_nearest_name": dict(
        scenario="help lod\n", stdout=[],
        stderr=["s.txt:1: error: help: no command \"lod\"; did you mean load?"], exit=2),
    "quit_ends_a_scenario_file": dict(
        scenario="leaks\nquit\nbogus\n", stdout=["leaks: game strings 0, GFx values 0, managed strings 0"]),
    "quit_ends_piped_input": dict(
        args=["-"], stdin="leaks\nrepeat 2 quit\nleaks\n",
        stdout=["leaks: game strings 0, GFx values 0, managed strings 0"]),
    "ctrl_d_and_ctrl_z_end_the_input": dict(
        stdin="leaks\n\x04\nleaks\n", stdout=["leaks: game strings 0, GFx values 0, managed strings 0"]),
    "ctrl_z_ends_the_input": dict(
        stdin="leaks\r\n\x1a\r\nleaks\r\n", stdout=["leaks: game strings 0, GFx values 0, managed strings 0"]),
    "the_null_device_is_read_as_a_scenario_without_a_prompt": dict(stdin_null=True, stdout=[]),
    "a_byte_order_mark_before_the_first_command_is_skipped": dict(
        scenario="\ufeffleaks\n", stdout=["leaks: game strings 0, GFx values 0, managed strings 0"]),
    "an_unreadable_scenario_is_named_with_the_reason": dict(
        args=["Missing.txt"], stdout=[], stderr=[r"re:^host: error: cannot read the scenario Missing\.txt: \w.*$"],
        no_stderr=["Unknown error", "host: wrote"], exit=10, absent_after=[VERSIONLIB]),
    "repeat_of_a_second_load_complains_once": dict(
        scenario="load\nrepeat 3 load\nload\n", check=complains_twice_of_loading_again),
    "a_second_load_outside_repeat_complains_each_time": dict(
        scenario="load\nload\nload\n", check=complains_twice_of_loading_again),
    "address_library_line_names_where_it_was_written": dict(
        scenario="leaks\n",
        stderr=[r"re:^host: wrote the address library Z:\\\S+\\Data\\SFSE\\Plugins\\versionlib-1-9-71-0\.bin\r?$"]),
    "variable_and_menu_typos_are_named_with_the_nearest_name": dict(
        scenario="boot\nshow GalaxyStarMapMenu\n"
                 "var GalaxyStarMapMenu root1.fuel.txt string 5\n"
                 "console TestPluginProbe var:root1.fuel.text\n"
                 "unset GalaxyStarMapMenu root1.fuel.tex\n"
                 "repeat 3 console TestPluginProbe var:root1.fuel.text\n"
                 "show GalaxyStarMapMenus\n",
        stdout_tail=["> TestPluginProbe var:root1.fuel.text", P + "var root1.fuel.text: not found",
                     r"re:repeat: 3 runs in .*",
                     P + "menu callback: GalaxyStarMapMenus (movie yes, root yes)",
                     P + "menu sink 1: GalaxyStarMapMenus opening (open 1)",
                     P + "menu sink 2: GalaxyStarMapMenus opening (open 1)"],
        # The var line is the slip: its note offers the path read, never the typo.
        stderr=["s.txt:3: note: var: Kestrova never reads GalaxyStarMapMenu root1.fuel.txt, and a plug-in read "
                "root1.fuel.text there, which the menu lacks; did you mean root1.fuel.text?",
                "s.txt:5: note: unset: GalaxyStarMapMenu has no variable root1.fuel.tex; did you mean root1.fuel.txt?",
                "s.txt:7: note: show: GalaxyStarMapMenus is a new menu; did you mean GalaxyStarMapMenu?"],
        no_stderr=["has no variable root1.fuel.text", "did you mean root1.fuel.txt?\ns.txt:3"],
        # Told once at the var's line for the four reads (one on its own, three inside repeat), and
        # counted at the end.
        check=lambda out, err: [] if err.count("s.txt:3: note: var:") == 2 and
        "host: note repeated 4 times: s.txt:3: note: var: Kestrova never reads GalaxyStarMapMenu root1.fuel.txt"
        in err else ["the four reads were not told once at the var line and counted"]),
    # A plug-in's read that misspells a path Kestrova reads is the slip itself: the path set is offered.
    "a_read_near_a_path_kestrova_reads_offers_that_path": dict(
        scenario=f"boot\nshow GalaxyStarMapMenu\nvar GalaxyStarMapMenu {DATA} string 5\n"
                 f"console TestPluginProbe var:{DATA.replace('text_tf', 'txt_tf')}\n",
        stderr=[f"game: GalaxyStarMapMenu has no variable {DATA.replace('text_tf', 'txt_tf')} (a plug-in read it); "
                f"did you mean {DATA}?"], no_stderr=["note: var:"]),
    # A line the game's console refuses is told at the scenario line, with the command meant, and,
    # before the post-data-load message, that Kestrova installs its command then.
    "console_lines_the_game_refuses_are_told_at_their_line_with_the_command_meant": dict(
        scenario="console KestrovaRequestCallback fuelconsumption\nboot\n"
                 "console KestrovaRequestCalback fuelconsumption\nconsole TestPluginPrbe x\n"
                 "console TestPluginProbe " + "x" * 256 + "\n",
        stderr=["s.txt:1: error: console: Script command \"KestrovaRequestCallback\" not found; Kestrova installs "
                "KestrovaRequestCallback at the post-data-load message (message 2, which boot sends after load), and "
                "the scenario has sent none yet",
                "s.txt:3: error: console: Script command \"KestrovaRequestCalback\" not found; did you mean "
                "KestrovaRequestCallback?",
                "s.txt:4: error: console: Script command \"TestPluginPrbe\" not found; did you mean TestPluginProbe?",
                "s.txt:5: error: console: TestPluginProbe: the parameter is longer than 255 bytes"],
        no_stderr=["KestrovaRequestCallback?;"]),
    "an_option_value_after_an_equals_sign_gets_the_spelling_meant": dict(
        args=["--receiver=x.psc"], scenario="", stdout=[],
        stderr=["host: error: unknown option --receiver=x.psc; did you mean --receiver x.psc? (the value goes after "
                "a blank)"], exit=2),
    "a_switch_given_a_value_is_told_it_takes_none": dict(
        args=["--strict=1"], scenario="", stdout=[],
        stderr=["host: error: unknown option --strict=1; --strict takes no value"], exit=2),
    "a_plugin_option_naming_no_file_gets_the_nearest_file_of_its_folder": dict(
        args=["--plugin", r"Data\SFSE\Plugins\TestPlugn.dll"], scenario="boot\n", stdout=[],
        stderr=[r"re:^host: error: cannot read the --plugin DLL Data\\SFSE\\Plugins\\TestPlugn\.dll: \w.*; did you "
                r"mean Data\\SFSE\\Plugins\\TestPlugin\.dll\?\r?$"], exit=10, absent_after=[VERSIONLIB]),
    "unknown_option_is_refused": dict(
        args=["--bogus"], scenario="", stdout=[], stderr=["host: error: unknown option --bogus"], exit=2),
    "receiver_script_checks_every_cgf_call": dict(
        args=["--receiver", "KestrovaReceiverScript.psc"], files={"KestrovaReceiverScript.psc": RECEIVER},
        scenario="console CGF \"KestrovaReceiverScript.OnCancel\" 1.000000 2.000000\n"
                 "console CGF \"KestrovaReceiverScript.OnCancel\" 1.000000\n"
                 "console CGF \"KestrovaReceiverScript.OnLocal\" 1.000000\n"
                 "console CGF \"KestrovaReceiverScript.OnMissing\" 1\n",
        # Each error names the scenario line and the line of the script to fix: the declaration, or
        # the ScriptName line for a function the script lacks; all on standard error.
        stdout=["> CGF \"KestrovaReceiverScript.OnCancel\" 1.000000 2.000000",
                "papyrus: KestrovaReceiverScript.OnCancel 1.000000 2.000000",
                "> CGF \"KestrovaReceiverScript.OnCancel\" 1.000000",
                "papyrus: KestrovaReceiverScript.OnCancel 1.000000",
                "> CGF \"KestrovaReceiverScript.OnLocal\" 1.000000",
                "papyrus: KestrovaReceiverScript.OnLocal 1.000000",
                "> CGF \"KestrovaReceiverScript.OnMissing\" 1",
                "papyrus: KestrovaReceiverScript.OnMissing 1"],
        stderr=["papyrus: error: s.txt:2: KestrovaReceiverScript.psc:3: KestrovaReceiverScript.OnCancel takes 2 arguments, "
                "the call passes 1",
                "re:^papyrus: error: s\\.txt:3: KestrovaReceiverScript\\.psc:5: KestrovaReceiverScript\\.OnLocal is not declared "
                "Global .*",
                "papyrus: error: s.txt:4: KestrovaReceiverScript.psc:1: KestrovaReceiverScript.OnMissing is not declared in the "
                "receiver script"]),
    "receiver_errors_suggest_the_function_meant_and_strict_fails_the_run": dict(
        args=["--receiver", "KestrovaReceiverScript.psc", "--strict"], files={"KestrovaReceiverScript.psc": RECEIVER},
        scenario="boot\nconsole CGF \"KestrovaReceiverScript.OnCancle\" 1 2\n"
                 "repeat 3 console CGF \"KestrovaReceiverScript.OnCancel\" 1\n"
                 "console CGF \"KestrovaReceiverScript.OnCancel\" 1 2\n",
        stdout=BOOTED + ["> CGF \"KestrovaReceiverScript.OnCancle\" 1 2", "papyrus: KestrovaReceiverScript.OnCancle 1 2",
                r"re:repeat: 3 runs in .*",
                "> CGF \"KestrovaReceiverScript.OnCancel\" 1 2", "papyrus: KestrovaReceiverScript.OnCancel 1 2"],
        # The quiet calls inside repeat count too; the call's error and the summary share one stream.
        stderr=["papyrus: error: s.txt:2: KestrovaReceiverScript.psc:1: KestrovaReceiverScript.OnCancle is not declared in the "
                "receiver script; did you mean OnCancel?",
                "host: error: --strict: 4 calls do not fit the receiver script"], no_stderr=["no plug-in"], exit=5),
    "strict_with_every_call_fitting_ends_with_0": dict(
        args=["--strict", "--receiver", "KestrovaReceiverScript.psc"], files={"KestrovaReceiverScript.psc": whole_receiver()},
        scenario="boot\nconsole CGF \"KestrovaReceiverScript.OnCancel\" 1 2\n",
        stdout=BOOTED + ["> CGF \"KestrovaReceiverScript.OnCancel\" 1 2", "papyrus: KestrovaReceiverScript.OnCancel 1 2"],
        no_stderr=["--strict"]),
    # Before the scenario: every function Kestrova calls that the script lacks or declares
    # otherwise, at its line; the scenario runs all the same, and --strict fails it at the end.
    "receiver_script_is_checked_whole_against_what_kestrova_calls": dict(
        args=["--strict", "--receiver", "KestrovaReceiverScript.psc"], files={"KestrovaReceiverScript.psc": edited_receiver()[0]},
        scenario="boot\nleaks\n", stdout=BOOTED + ["leaks: game strings 0, GFx values 0, managed strings 0"],
        stderr=["host: error: --strict: 5 functions Kestrova calls are missing from the receiver script or "
                "declared otherwise"],
        no_stderr=["calls do not fit"], check=receiver_errors_in_order_on_standard_error(edited_receiver()[1]),
        exit=5),
    "receiver_script_checked_whole_without_strict_ends_with_0": dict(
        args=["--receiver", "KestrovaReceiverScript.psc"], files={"KestrovaReceiverScript.psc": edited_receiver()[0]},
        scenario="leaks\n", stdout=["leaks: game strings 0, GFx values 0, managed strings 0"],
        no_stderr=["--strict"], check=receiver_errors_in_order_on_standard_error(edited_receiver()[1])),
    # stof_exception, which Kestrova sends for a fuel text without a number, is no Float.
    # stof_exception is what Kestrova sends for a fuel text without a number: the scenario's doing,
    # noted at the line that made it (here the call's own); any other word no Float takes is the
    # receiver's error.
    "a_call_passing_a_word_no_float_takes_is_flagged_and_fails_strict": dict(
        args=["--strict", "--receiver", "KestrovaReceiverScript.psc"], files={"KestrovaReceiverScript.psc": whole_receiver()},
        scenario="boot\nconsole CGF \"KestrovaReceiverScript.OnCancel\" stof_exception 12.500000\n"
                 "console CGF \"KestrovaReceiverScript.OnRequestedCallback\" -1\n"
                 "console CGF \"KestrovaReceiverScript.OnRequestedCallback\" 12.5LY\n",
        stdout=BOOTED + ["> CGF \"KestrovaReceiverScript.OnCancel\" stof_exception 12.500000",
                "papyrus: KestrovaReceiverScript.OnCancel stof_exception 12.500000",
                "> CGF \"KestrovaReceiverScript.OnRequestedCallback\" -1",
                "papyrus: KestrovaReceiverScript.OnRequestedCallback -1",
                "> CGF \"KestrovaReceiverScript.OnRequestedCallback\" 12.5LY",
                "papyrus: KestrovaReceiverScript.OnRequestedCallback 12.5LY"],
        stderr=["s.txt:2: note: KestrovaReceiverScript.OnCancel gets stof_exception as argument 1: Kestrova sends it "
                "for a fuel meter text that holds no number, and the game's CGF passes 0.0 for it to the Float parameter",
                f"papyrus: error: s.txt:4: KestrovaReceiverScript.psc:{receiver_line('Function OnRequestedCallback(')}: "
                "KestrovaReceiverScript.OnRequestedCallback: argument 1 \"12.5LY\" is not a Float",
                "host: error: --strict: 1 call does not fit the receiver script"],
        # The whole script fits: no error of its own.
        no_stderr=["\nKestrovaReceiverScript.psc:", "papyrus: error: s.txt:2:"], exit=5),
    # With the real plug-in: a fuel text with no number is told at the line that set it, for the
    # event's call and the request's, and a right receiver passes --strict.
    "a_fuel_text_with_no_number_is_noted_at_the_line_that_set_it": dict(
        kestrova=True, args=["--strict", "--receiver", "KestrovaReceiverScript.psc"],
        files={"KestrovaReceiverScript.psc": whole_receiver()},
        scenario="boot\nshow GalaxyStarMapMenu\nfuel n/a 12.5 LY\nevent StarMapMenu_OnCancel\n"
                 "console KestrovaRequestCallback fuelconsumption\nconsole KestrovaRequestCallback maxfuelrange\n"
                 f"var GalaxyStarMapMenu {DATA} string none\nevent StarMapMenu_ExecuteRoute\n",
        stdout_tail=["papyrus: KestrovaReceiverScript.OnExecuteRoute stof_exception stof_exception"],
        stderr=["s.txt:3: note: the fuel meter's amount text set here holds no number: Kestrova sends stof_exception "
                "in its place (to KestrovaReceiverScript.OnCancel), and the game's CGF passes 0.0 for it to the Float "
                "parameter",
                "s.txt:3: note: the fuel meter's amount text set here holds no number: Kestrova sends stof_exception "
                "in its place (to KestrovaReceiverScript.OnRequestedCallback)",
                "s.txt:7: note: the fuel meter's data text set here holds no number: Kestrova sends stof_exception "
                "in its place (to KestrovaReceiverScript.OnExecuteRoute)"],
        no_stderr=["error", "s.txt:4:", "s.txt:5:", "s.txt:6:", ".psc:"]),
    # A CGF line the scenario types carries its own words: its stof_exception is told at its own
    # line, never at a line that set the fuel meter, which Kestrova did not read for it.
    "a_typed_stof_exception_is_noted_at_its_own_line": dict(
        scenario="show GalaxyStarMapMenu\nfuel 75 12.5 LY\n"
                 "console CGF \"KestrovaReceiverScript.OnCancel\" stof_exception 12.5\n",
        stderr=["s.txt:3: note: KestrovaReceiverScript.OnCancel gets stof_exception as argument 1: Kestrova sends it "
                "for a fuel meter text that holds no number, and the game's CGF passes 0.0 for it to the Float "
                "parameter"],
        no_stderr=["s.txt:2:"]),
    # Kestrova lower-cases the word and compares it whole: a slip gets the two words it takes.
    "a_request_word_kestrova_does_not_take_gets_the_two_it_does": dict(
        scenario="console KestrovaRequestCallback fuelconsumptoin\nconsole kestrovarequestcallback MaxFuelRange\n"
                 "console KestrovaRequestCallback FUELCONSUMPTION\nconsole KestrovaRequestCallback \"maxfuelrange \"\n"
                 "console KestrovaRequestCallback xyz\n",
        stderr=["s.txt:1: note: console: KestrovaRequestCallback reads fuelconsumption or maxfuelrange (any case, "
                "the whole word), not \"fuelconsumptoin\"; did you mean fuelconsumption?",
                "s.txt:4: note: console: KestrovaRequestCallback reads fuelconsumption or maxfuelrange (any case, "
                "the whole word), not \"maxfuelrange \"; did you mean maxfuelrange?",
                "re:^s\\.txt:5: note: console: KestrovaRequestCallback reads fuelconsumption or maxfuelrange "
                "\\(any case, the whole word\\), not \"xyz\"\r?$"],
        no_stderr=["s.txt:2: note", "s.txt:3: note"]),
    # Kestrova reads sScriptName at the first save or load: calls to another script before it say
    # so; after it they are plain errors.
    "calls_to_another_script_before_any_save_or_load_say_the_ini_is_not_read_yet": dict(
        args=["--receiver", "MyFuelReceiver.psc"],
        files={"MyFuelReceiver.psc": RECEIVER.replace("KestrovaReceiverScript", "MyFuelReceiver"),
               r"Data/SFSE/Plugins/Kestrova.ini": "[Papyrus]\r\nsScriptName=MyFuelReceiver\r\n"},
        # The hint is for a plug-in's calls (here the probe's): a CGF line the scenario types names
        # its script itself.
        scenario="boot\nconsole TestPluginProbe cgf:KestrovaReceiverScript.OnCancel\n"
                 "console CGF \"MyFuelReceiver.OnCancel\" 1\n"
                 "console CGF \"KestrovaReceiverScript.OnCancel\" 1 2\n"
                 "event SaveLoadEvent\nconsole TestPluginProbe cgf:KestrovaReceiverScript.OnCancel\n",
        stderr=["papyrus: error: s.txt:2: MyFuelReceiver.psc:1: KestrovaReceiverScript.OnCancel is not a function of the "
                "receiver script MyFuelReceiver; Kestrova reads sScriptName from Kestrova.ini at the first save or "
                "load (event SaveLoadEvent), and the scenario has sent none yet",
                "re:^papyrus: error: s\\.txt:3: MyFuelReceiver\\.psc:3: MyFuelReceiver\\.OnCancel takes 2 arguments, "
                "the call passes 1\r?$",
                "re:^papyrus: error: s\\.txt:4: MyFuelReceiver\\.psc:1: KestrovaReceiverScript\\.OnCancel is not a "
                "function of the receiver script MyFuelReceiver\r?$",
                "re:^papyrus: error: s\\.txt:6: MyFuelReceiver\\.psc:1: KestrovaReceiverScript\\.OnCancel is not a "
                "function of the receiver script MyFuelReceiver\r?$"],
        no_stderr=["is not sScriptName"]),
    # A ScriptName that is not sScriptName is told once, naming both lines; the calls it spoils
    # point there and are not counted again.
    "a_scriptname_other_than_sscriptname_is_told_once_at_both_lines": dict(
        args=["--strict", "--receiver", "KestrovaReceiverScript.psc"],
        files={"KestrovaReceiverScript.psc": whole_receiver(),
               r"Data/SFSE/Plugins/Kestrova.ini": "; mine\r\n[Papyrus]\r\nsScriptName=MyFuelReceiver\r\n"},
        scenario="boot\nevent SaveLoadEvent\nconsole CGF \"MyFuelReceiver.OnCancel\" 1 2\n"
                 "console CGF \"MyFuelReceiver.OnClearRoute\" 1 2\nconsole CGF \"MyFuelReceiver.OnCancel\" 1 2\n",
        stderr=[f"KestrovaReceiverScript.psc:{receiver_line('ScriptName')}: error: ScriptName KestrovaReceiverScript is "
                "not sScriptName MyFuelReceiver (Data\\SFSE\\Plugins\\Kestrova.ini:3), the script Kestrova calls: every "
                "call goes to MyFuelReceiver.FUNCTION; make the two names the same",
                "papyrus: note: s.txt:3: MyFuelReceiver.OnCancel does not fit: see KestrovaReceiverScript.psc:"
                f"{receiver_line('ScriptName')} above",
                "host: error: --strict: the receiver script's ScriptName does not fit (1 error above)"],
        check=lambda out, err: [] if err.count("is not sScriptName") == 1 and err.count("papyrus: ") == 1 else
        ["the ScriptName was told more than once, or a call got an error of its own"],
        no_stderr=["papyrus: error", "calls do not fit", "s.txt:5:"], exit=5),
    # The test plug-ins log no reload: settings says why nothing was read; inside repeat nothing is printed.
    "settings_without_a_reload_says_why_nothing_was_read": dict(
        cases=[("settings\n", "settings: nothing read: no plug-in is loaded yet (load or boot loads them)"),
               ("boot\nrepeat 2 settings\nsettings\n", "settings: not read yet: Kestrova reads Kestrova.ini at each "
                "save or load (event SaveLoadEvent), and the scenario has sent none"),
               ("load\nevent SaveLoadEvent\nsettings\n", "settings: not read: the SaveLoadEvent at s.txt:2 reached no "
                "sink (Kestrova registers its sinks at message 2)"),
               ("boot\nevent SaveLoadEvent\nsettings\n", "settings: no reload logged: the SaveLoadEvent at s.txt:2 "
                "reached a sink, and Kestrova reloads only while neither MainMenu nor PauseMenu is open")],
        expand=lambda case: (dict(scenario=scenario, stdout_tail=[line],
                                  check=lambda out, err: [] if sum(l.startswith("settings:") for l in out) == 1
                                  else ["settings printed inside repeat"]) for scenario, line in case["cases"])),
    "strict_without_receiver_is_refused": dict(
        args=["--strict"], scenario="leaks\n", stdout=[], stderr=["host: error: --strict needs --receiver"], exit=2),
    "unreadable_receiver_script_is_named_with_the_reason": dict(
        args=["--receiver", "Missing.psc"], scenario="leaks\n", stdout=[],
        stderr=[r"re:^host: error: cannot read the receiver script Missing\.psc: \w.*$"],
        no_stderr=["Unknown error", "host: wrote"], exit=10, absent_after=[VERSIONLIB]),
    "receiver_script_with_a_byte_order_mark_and_crlf_is_read": dict(
        args=["--receiver", "KestrovaReceiverScript.psc"], files={"KestrovaReceiverScript.psc": b"\xef\xbb\xbf" + RECEIVER.replace("\n", "\r\n").encode()},
        scenario="console CGF \"KestrovaReceiverScript.OnCancel\" 1.000000 2.000000\n",
        stdout=["> CGF \"KestrovaReceiverScript.OnCancel\" 1.000000 2.000000",
                "papyrus: KestrovaReceiverScript.OnCancel 1.000000 2.000000"]),
    "receiver_script_that_is_not_papyrus_is_refused_with_its_line": dict(
        args=["--receiver", "KestrovaReceiverScript.psc"],
        files={"KestrovaReceiverScript.psc": "ScriptName KestrovaReceiverScript\n\nFunction OnCancel(Float a, Float b) Global\n"},
        scenario="leaks\n", stdout=[],
        stderr=["KestrovaReceiverScript.psc:3: error: Function OnCancel has no EndFunction: expected EndFunction before the end "
                "of the script"], exit=1),
    "store_build_writes_the_store_file_and_loads_no_stub": dict(
        args=["--store"], scenario="load\n", stdout=LOAD + [P + "listener: registered"],
        files_after=[r"Data/SFSE/Plugins/versionlib-1-9-71-0-1.bin"],
        absent_after=[r"Data/SFSE/Plugins/versionlib-1-9-71-0.bin"]),
    "kept_address_library_is_not_written": dict(
        args=["--keep-address-library"], scenario="load\n",
        stdout=["test-plugin: address library: cannot open Data\\SFSE\\Plugins\\versionlib-1-9-71-0.bin",
                "test-plugin: load: handle 1"],
        stdout_prefix_only=True, absent_after=[r"Data/SFSE/Plugins/versionlib-1-9-71-0.bin"]),
    "on_runs_a_command_on_its_own_game_thread_and_waits_for_it": dict(
        scenario="boot\n" + "".join(f"{prefix}console TestPluginProbe thread\n" for prefix in
                                     ["", "on interface ", "on script ", "on script2 ", "on interface ", "on main ",
                                      "on script1 ", "repeat 2 on script2 "]) + "leaks\n",
        stdout_tail=["> TestPluginProbe thread", P + "thread 1"] + [
            line for number in [2, 3, 4, 2, 1, 3] for line in ["> TestPluginProbe thread", P + f"thread {number}"]]
        + [r"re:repeat: 2 runs in [0-9.]+ ms \([0-9.]+ us each\)",  # quiet on script2 too
           "leaks: game strings 0, GFx values 0, managed strings 0"]),
    # "on T repeat N" repeats on T, however the repeated line names no thread of its own.
    "on_a_thread_repeat_runs_every_repeat_on_that_thread": dict(
        scenario="boot\non script1 console TestPluginProbe thread\nconsole TestPluginProbe thread\n"
                 "on script1 repeat 3 console TestPluginProbe thread\n"
                 "repeat 2 on script2 console TestPluginProbe thread\n"
                 "on interface repeat 2 on script2 console TestPluginProbe thread\n"
                 "console TestPluginProbe threads\n",
        stdout_tail=["> TestPluginProbe threads", P + "threads 1 2 1 1 1 3 3 3 3"]),
    # The game brings a menu up and takes it down one step at a time: a hide that comes while
    # another thread shows the menu waits for the showing's callbacks and opening event, and a
    # show waits for a closing in progress, so no callback is handed a menu freed under it.
    "a_show_and_a_hide_on_two_threads_come_one_after_the_other": dict(
        scenario="boot\ntogether 300\non interface show GalaxyStarMapMenu\nhide GalaxyStarMapMenu\nend\nleaks\n",
        check=menu_changes_come_whole),
    # A typed line runs on the console object of its moment: a newconsole racing it comes wholly
    # before or after it, and the line is never refused.
    "typed_console_lines_racing_a_new_console_all_reach_it": dict(
        scenario="boot\ntogether 1000\n" + "".join(f"on script{n} console TestPluginProbe {n}\n" for n in (1, 2, 3))
                 + "newconsole\nend\n",
        check=every_typed_line_reached_the_plugin, no_stderr=["is not the console object"]),
    # The reports copy under the world's lock: sinks walks the registrations while the interface
    # thread's post-data-load message adds to them, and each report comes out whole.
    "sinks_and_memory_reports_racing_post_data_load_come_out_whole": dict(
        scenario=f"load\ntogether {SINKS_RACE_ROUNDS}\non interface message 2\nsinks\nmemory\nend\nsinks\nleaks\n",
        check=sinks_reports_come_whole, exit=0),
    # Three threads at once, each keeping a game string per round: the world counts every one.
    "together_runs_its_lines_on_their_threads_at_once_for_every_round": dict(
        scenario="boot\ntogether 200\n"
                 "on interface console TestPluginProbe leakstring\n"
                 "on script1 console TestPluginProbe leakstring\n"
                 "console TestPluginProbe leakstring\n"
                 "on script1 console CGF \"A.B\" 1\n"
                 "end\nleaks\n",
        check=lambda out, err: [] if (
            out[-2:] == ["leaks: game strings 600, GFx values 0, managed strings 0"] * 2  # asked, and at exit
            and re.fullmatch(r"together: 200 rounds on 3 threads in [0-9.]+ ms", out[-3])
            and out.count(P + "kept a game string") == 600 and out.count("papyrus: A.B 1") == 200
            and out.count("> TestPluginProbe leakstring") == 600) else ["the counts differ"],
        exit=0),
    "together_reports_the_failing_line_and_malformed_blocks": dict(
        scenario="together 2\nleaks\non script1 event Nothing\nend\nleaks\n",
        check=lambda out, err: [] if len(out) <= 2 else ["the scenario went on after the failure"],
        stderr=["s.txt:3: error: on: event: unknown event \"Nothing\""], exit=2),
    "together_blocks_hold_no_block_and_are_not_repeated": dict(
        scenario="together 2\ntogether 3\n", stdout=[],
        stderr=["s.txt:2: error: together: a block cannot hold another"], exit=2),
    "malformed_thread_commands_are_refused": dict(
        scenario="on gui leaks\n", stdout=[],
        stderr=["s.txt:1: error: on takes a game thread (main, interface, script, script1 ... script16), not \"gui\""],
        exit=2),
    "end_without_together_is_refused": dict(
        scenario="leaks\nend\n", stdout=[],
        stderr=["s.txt:2: error: end without together"], exit=2),
    "together_without_end_is_refused": dict(
        scenario="together 3\nleaks\n", stdout=[], stderr=["s.txt:1: error: together without end"], exit=2),
    # The game frees a menu's object, movie and root after its closing event; what the scenario set
    # on the menu comes back with its next object, and an open menu shown again keeps its object.
    "a_menu_shown_again_after_closing_is_a_new_object_with_what_was_set_on_it": dict(
        scenario="boot\nvar GalaxyStarMapMenu s string 30 LY\nnoroot PauseMenu\n"
                 "show GalaxyStarMapMenu\nconsole TestPluginProbe menu\nshow GalaxyStarMapMenu\n"
                 "console TestPluginProbe menu\nhide GalaxyStarMapMenu\nshow GalaxyStarMapMenu\n"
                 "console TestPluginProbe menu\nconsole TestPluginProbe var:s\n"
                 "show PauseMenu\nhide PauseMenu\nshow PauseMenu\nleaks\n",
        stdout_tail=["> TestPluginProbe menu", P + "menu object 2", "> TestPluginProbe var:s", P + "var s: string '30 LY'",
                     P + "menu callback: PauseMenu (movie yes, root no)",
                     P + "menu sink 1: PauseMenu opening (open 1)", P + "menu sink 2: PauseMenu opening (open 1)",
                     P + "menu sink 1: PauseMenu closing (open 1)", P + "menu sink 2: PauseMenu closing (open 1)",
                     P + "menu callback: PauseMenu (movie yes, root no)",
                     P + "menu sink 1: PauseMenu opening (open 1)", P + "menu sink 2: PauseMenu opening (open 1)",
                     "leaks: game strings 0, GFx values 0, managed strings 0"],
        check=lambda out, err: [] if [l for l in out if "menu object" in l] == [
            P + "menu object 1", P + "menu object 1", P + "menu object 2"] else ["the menu objects differ"]),
    # fuel sets the star map's two fuel meter fields, both strings, as two var lines would.
    "fuel_sets_both_fuel_meter_fields_as_strings": dict(
        scenario="boot\nshow GalaxyStarMapMenu\nfuel 75 12.5 LY\n"
                 f"console TestPluginProbe var:{AMOUNT}\nconsole TestPluginProbe var:{DATA}\n"
                 "fuel n/a  30\nhide GalaxyStarMapMenu\nshow GalaxyStarMapMenu\n"
                 f"console TestPluginProbe var:{AMOUNT}\nconsole TestPluginProbe var:{DATA}\n",
        stdout_tail=[f"> TestPluginProbe var:{AMOUNT}", P + f"var {AMOUNT}: string '75'",
                     f"> TestPluginProbe var:{DATA}", P + f"var {DATA}: string '12.5 LY'"]
        + [P + "menu sink 1: GalaxyStarMapMenu closing (open 1)", P + "menu sink 2: GalaxyStarMapMenu closing (open 1)",
           P + "menu callback: GalaxyStarMapMenu (movie yes, root yes)",
           P + "menu sink 1: GalaxyStarMapMenu opening (open 1)", P + "menu sink 2: GalaxyStarMapMenu opening (open 1)"]
        + [f"> TestPluginProbe var:{AMOUNT}", P + f"var {AMOUNT}: string 'n/a'",
           f"> TestPluginProbe var:{DATA}", P + f"var {DATA}: string ' 30'"]),
    "keep_menus_keeps_one_object_for_the_whole_run": dict(
        args=["--keep-menus"],
        scenario="boot\nvar GalaxyStarMapMenu s string x\nshow GalaxyStarMapMenu\nconsole TestPluginProbe menu\n"
                 "hide GalaxyStarMapMenu\nconsole TestPluginProbe var:s\nshow GalaxyStarMapMenu\n"
                 "console TestPluginProbe menu\n",
        stdout_tail=["> TestPluginProbe menu", P + "menu object 1"],
        check=lambda out, err: [] if P + "var s: string 'x'" in out else ["the kept menu lost its variable"]),
    # A plug-in that uses a menu it kept past the close faults at once; the host names the menu
    # and what was used, and ends with exit code 4 (on any thread). The values its movie handed
    # out go with it: their characters, their managed string nodes and their owner; values not
    # released by then are still counted.
    "using_a_freed_menu_is_reported_and_ends_the_run": dict(
        cases=[("console TestPluginProbe var:s", "its menu object"),
               ("on script2 console TestPluginProbe var:s", "its menu object"),
               ("console TestPluginProbe keptroot:s", "its movie root (the vtable pointer)"),
               ("console TestPluginProbe keptvalue:s", "its value's characters"),
               ("console TestPluginProbe keptvalue:w", "its value's characters"),
               ("on script1 console TestPluginProbe keptvalue:m", "its managed string node"),
               ("console TestPluginProbe releasekept:n", "its value owner (the vtable pointer)"),
               ("on interface console TestPluginProbe releasekept:m", "its value owner (the vtable pointer)")]),
    # With the menus kept, the same values stay readable and are given back.
    "kept_menus_keep_the_values_their_movie_handed_out": dict(
        args=["--keep-menus"],
        scenario=FREED_MENU_SETUP + "console TestPluginProbe keptvalue:s\nconsole TestPluginProbe keptvalue:m\n"
                 "console TestPluginProbe keptvalue:w\n"
                 + "".join(f"console TestPluginProbe releasekept:{path}\n" for path in "smwn") + "leaks\n",
        stdout_tail=["leaks: game strings 0, GFx values 4, managed strings 1",
                     "> TestPluginProbe keptvalue:s", P + "kept value s: string 'x'",
                     "> TestPluginProbe keptvalue:m", P + "kept value m: managed 'y'",
                     "> TestPluginProbe keptvalue:w", P + "kept value w: wstring 007A"]
        + [line for path in "smwn" for line in [f"> TestPluginProbe releasekept:{path}",
                                                P + f"released kept value {path}: yes"]]
        + ["leaks: game strings 0, GFx values 0, managed strings 0"]),
    "copy_replaces_a_file_whole_and_refuses_what_it_cannot_copy": dict(
        files={"a.ini": "[Papyrus]\r\nsScriptName=A\r\n"},
        scenario="copy a.ini Data\\SFSE\\Plugins\\Kestrova.ini\ncopy a.ini Data\\SFSE\\Plugins\\Kestrova.ini\n"
                 "copy missing.ini b.ini\nleaks\n",
        stdout=[], stderr=["s.txt:3: error: copy: cannot replace b.ini with missing.ini (reading failed, error 2)"], exit=2,
        files_after=["Data/SFSE/Plugins/Kestrova.ini"], absent_after=["b.ini", "Data/SFSE/Plugins/Kestrova.ini.copying"]),
    "scenario_from_standard_input_and_repeat": dict(
        args=["-"], stdin="repeat 50 console CGF \"A.B\" 1\nconsole CGF \"A.B\"\n",
        stdout=[r"re:repeat: 50 runs in [0-9.]+ ms \([0-9.]+ us each\)", "> CGF \"A.B\"", "papyrus: A.B"]),
}


# --strict never passes on nothing: each way a run can check nothing of a plug-in fails it with an
# exit code of its own, and of several the first of 8 (the --plugin skipped), 7 (no plug-in loaded),
# 9 (a console line refused), 5 (a call that does not fit) is the run's.
STRICT = ["--strict", "--receiver", "KestrovaReceiverScript.psc"]
NO_LOAD_LINE = "host: error: --strict: no plug-in was loaded: the scenario has no load or boot line"
ALL_SKIPPED = "host: error: --strict: no plug-in was loaded (the sfse: lines above say why)"
OLD_GAME_SKIPPED = ("host: error: --strict: the --plugin DLL Data\\SFSE\\Plugins\\TestPluginOldGame.dll was "
                    "skipped: it supports game version 1.9.67.0, not the running 1.9.71.0")
REFUSED_ONE = "host: error: --strict: the game's console refused 1 line (Script command \"KestrovaRequestCallback\" not found.)"
REFUSED_TWO = ("host: error: --strict: the game's console refused 2 lines (the first: Script command "
               "\"KestrovaRequestCallback\" not found.)")
REFUSED_PARAMETER = ("host: error: --strict: the game's console refused 1 line (TestPluginProbe: the parameter is "
                     "longer than 255 bytes)")
REFUSED_CGF = ("host: error: --strict: the game's console refused 1 line (CGF expects \"Script.Function\" in "
               "double quotes)")
MISFIT = "host: error: --strict: 1 call does not fit the receiver script"
REQUEST = "console KestrovaRequestCallback fuelconsumption\n"
MISFITTING_CALL = "console CGF \"KestrovaReceiverScript.OnCancle\" 1 2\n"
SLIP_ONE = "host: error: --strict: 1 scenario line reached nothing of Kestrova's (the notes above name it)"
UNREACHED = "s.txt:2: note: event: StarMapMenu_OnCancel reached no sink of any plug-in: "
for name, extra, scenario, printed, exit_code in [
        ("strict_fails_a_scenario_that_loads_nothing", {}, "leaks\n", [NO_LOAD_LINE], 7),
        ("strict_fails_a_run_whose_plugins_were_all_skipped",
         dict(plugins=None, files={r"Data/SFSE/Plugins/TestPluginNoRecord.dll": "TestPluginNoRecord.dll"}),
         "boot\n", [ALL_SKIPPED], 7),
        ("strict_fails_a_run_whose_plugin_option_was_skipped",
         dict(args=STRICT + ["--plugin", r"Data\SFSE\Plugins\TestPluginOldGame.dll"]),
         "boot\n", [OLD_GAME_SKIPPED], 8),
        ("strict_fails_a_run_whose_console_refused_a_line", {}, "boot\n" + REQUEST, [REFUSED_ONE], 9),
        # The two other ways (a line sent to what is not the console object, a null line) no
        # scenario can make: WorldTest shows them counted.
        ("strict_fails_a_run_whose_console_could_not_read_a_parameter", {},
         "boot\nconsole TestPluginProbe " + "x" * 256 + "\n", [REFUSED_PARAMETER], 9),
        ("strict_fails_a_run_whose_console_could_not_read_a_cgf_line", {},
         "boot\nconsole CGF KestrovaReceiverScript.OnCancel 1 2\n", [REFUSED_CGF], 9),
        # A parameter the console cannot read is refused as much as an unknown command.
        ("strict_counts_every_refused_line_and_names_the_first", {},
         "boot\n" + REQUEST + "console TestPluginProbe " + "x" * 256 + "\n", [REFUSED_TWO], 9),
        ("strict_with_a_skipped_plugin_option_a_refused_line_and_a_misfit_ends_with_8",
         dict(args=STRICT + ["--plugin", r"Data\SFSE\Plugins\TestPluginOldGame.dll"]),
         "boot\n" + REQUEST + MISFITTING_CALL, [OLD_GAME_SKIPPED, REFUSED_ONE, MISFIT], 8),
        ("strict_with_nothing_loaded_a_refused_line_and_a_misfit_ends_with_7", {},
         REQUEST + MISFITTING_CALL, [NO_LOAD_LINE, REFUSED_ONE, MISFIT], 7),
        ("strict_with_a_refused_line_and_a_misfit_ends_with_9", {}, "boot\n" + REQUEST + MISFITTING_CALL,
         [REFUSED_ONE, MISFIT], 9),
        # An event that reaches no sink is noted at its line with what would register one; a run
        # that loaded nothing ends with 7 all the same.
        ("strict_fails_an_event_that_reaches_no_sink_after_load_alone",
         dict(stderr=[UNREACHED + "Kestrova registers its sinks at message 2 (the post-data-load message), and the "
                      "scenario has sent none since load (boot sends it after load)"], no_stderr=["s.txt:4: note"]),
         "load\nevent StarMapMenu_OnCancel\nmessage 2\nevent StarMapMenu_OnCancel\n", [SLIP_ONE], 11),
        ("strict_with_nothing_loaded_and_an_event_that_reaches_no_sink_ends_with_7",
         dict(stderr=[UNREACHED + "no plug-in is loaded yet (boot loads them and sends message 2, the post-data-load "
                      "message, at which Kestrova registers its sinks)"]),
         "leaks\nevent StarMapMenu_OnCancel\n", [NO_LOAD_LINE, SLIP_ONE], 7),
        # The scenario's own slips: a request word Kestrova does not take (the test plug-in has no
        # such command: refused too), a var path Kestrova never reads.
        ("strict_fails_a_request_word_kestrova_does_not_take_before_the_refusal_it_meets",
         dict(stderr=["s.txt:2: note: console: KestrovaRequestCallback reads fuelconsumption or maxfuelrange"]),
         "boot\nconsole KestrovaRequestCallback abc\n", [SLIP_ONE, REFUSED_ONE], 11),
        ("strict_fails_a_var_path_kestrova_never_reads",
         dict(stderr=["s.txt:3: note: var: Kestrova never reads GalaxyStarMapMenu root1.fuel.txt"]),
         "boot\nshow GalaxyStarMapMenu\nvar GalaxyStarMapMenu root1.fuel.txt string 5\n"
         "console TestPluginProbe var:root1.fuel.text\n", [SLIP_ONE], 11)]:
    CASES[name] = dict(args=STRICT, scenario=scenario, exit=exit_code,
                       check=lambda out, err, printed=printed: [] if [
                           line for line in err.splitlines() if line.startswith("host: error: --strict")] == printed
                       else [f"the --strict lines are not {printed}"])
    CASES[name].update(extra)
    CASES[name]["files"] = dict(extra.get("files", {}), **{"KestrovaReceiverScript.psc": whole_receiver()})

# A working folder that is a checkout ends the run before it writes anything.
for name, files, printed, exit_code in [
        ("a_working_folder_holding_cmakelists_is_refused", {"CMakeLists.txt": "project(Kestrova)\n"},
         r"re:^host: error: the working folder Z:\\\S+ is a checkout \(it holds CMakeLists\.txt\), not a game folder", 1),
        ("a_working_folder_holding_git_is_refused", {".git": "gitdir: elsewhere\n"},
         r"re:^host: error: the working folder Z:\\\S+ is a checkout \(it holds \.git\), not a game folder", 1)]:
    CASES[name] = dict(files=files, scenario="boot\nleaks\n", stdout=[], stderr=[printed],
                       no_stderr=["host: wrote", "sfse:"], exit=exit_code, absent_after=[VERSIONLIB])


def log_line_follows_each_loaded_plugin(out, err):
    """Each plug-in whose load entry ran is followed by the log file it writes, in the prefix's own
    Documents folder; a skipped one gets none."""
    lines = err.splitlines()
    # Under Wine, also as the machine's own (Unix) path, inside the prefix's Documents folder.
    log = (r'sfse: TestPlugin\.dll logs to "C:\\users\\[^\\]+\\Documents\\My Games\\Starfield\\SFSE\\Logs\\'
           r'Kestrova host test plug-in\.log", on this machine "/\S.*/(drive_c|dosdevices/c:)/users/[^/]+/Documents/'
           r'My Games/Starfield/SFSE/Logs/Kestrova host test plug-in\.log"')
    at = lines.index(LOADED) if LOADED in lines else -1
    problems = [] if at >= 0 and at + 1 < len(lines) and re.fullmatch(log, lines[at + 1]) else [
        "the loaded line is not followed by the log file's line"]
    problems += [f"a skipped plug-in got a log line: {line}" for line in lines if "NoRecord.dll logs" in line
                 or "OldGame.dll logs" in line]
    return problems


SETTINGS_WITH_SLIPS = ("[Papyrus]\r\nsScriptName=MyReceiver\r\nbOnCancel=0\r\n; a comment = 1\r\n[Events]\r\n"
                       "bOnCancle=0\r\n  bexecuteroute = 0\r\nbFoo=1\r\n[Event]\r\nbOnCancel=0\r\n")
INI = "Data\\SFSE\\Plugins\\Kestrova.ini"
SETTINGS_NOTES = [INI + ":3: error: bOnCancel is read under [Events], not [Papyrus]",
                  INI + ":6: error: unknown key bOnCancle; did you mean bOnCancel?",
                  INI + ":8: error: unknown key bFoo: Kestrova reads no such key under [Events]",
                  INI + ":9: error: unknown section [Event]; did you mean [Events]?"]


def settings_notes_after_loading(out, err):
    lines = err.splitlines()
    notes = [line for line in lines if line.startswith(INI + ":")]
    problems = [] if notes == SETTINGS_NOTES else [f"the notes are {notes}"]
    if notes and LOADED in lines and lines.index(notes[0]) < lines.index(LOADED):
        problems.append("the notes came before the plug-ins were loaded")
    return problems


CASES.update({
    "load_names_the_log_file_of_each_plugin_loaded": dict(
        scenario="load\n", stdout=LOAD + [P + "listener: registered"], check=log_line_follows_each_loaded_plugin),
    "kestrova_ini_keys_kestrova_does_not_read_are_noted_at_their_lines_after_load": dict(
        files={r"Data/SFSE/Plugins/Kestrova.ini": SETTINGS_WITH_SLIPS}, scenario="leaks\nload\n",
        check=settings_notes_after_loading),
    # They are the modder's to fix: --strict fails on them, after the receiver's own lines.
    "kestrova_ini_keys_kestrova_does_not_read_fail_strict": dict(
        args=STRICT, files={r"Data/SFSE/Plugins/Kestrova.ini": SETTINGS_WITH_SLIPS,
                            "KestrovaReceiverScript.psc": whole_receiver()},
        scenario="boot\n", check=settings_notes_after_loading,
        stderr=["host: error: --strict: " + INI + " holds 4 lines Kestrova does not read"], exit=5),
    "a_kestrova_ini_with_only_known_keys_gets_no_note": dict(
        files={r"Data/SFSE/Plugins/Kestrova.ini": "[Papyrus]\r\nsScriptName=A\r\n[Events]\r\nbOnCancel=0\r\n"
                                                   "bSaveLoadEvent=1\r\nbGalaxyFocusSystem=1\r\n"},
        scenario="load\n", no_stderr=["note:"]),
    "a_misspelt_option_gives_one_line_that_points_to_help": dict(
        args=["--recevier", "x.psc"], scenario="", stdout=[],
        check=lambda out, err: [] if err.splitlines() == [
            "host: error: unknown option --recevier; did you mean --receiver? (Starfield.exe --help lists the options)"]
        else ["standard error is not the one line"], exit=2),
    # A number is written as meant: a thread past the last gets no other number as a suggestion.
    "a_thread_number_past_the_last_gets_no_other_number": dict(
        scenario="on script17 leaks\n", stdout=[],
        check=lambda out, err: [] if err.splitlines()[-1:] == [
            "s.txt:1: error: on takes a game thread (main, interface, script, script1 ... script16), not "
            "\"script17\""] else ["the error is not the one line without a suggestion"], exit=2),
    "a_misspelt_thread_gets_the_nearest_name": dict(
        scenario="leaks\non scirpt1 leaks\n", stdout=[],
        stderr=["s.txt:2: error: on takes a game thread (main, interface, script, script1 ... script16), not "
                "\"scirpt1\"; did you mean script1?"], exit=2),
})


# A receiver of cancels alone, and a Kestrova.ini that switches every other event off.
ONLY_CANCEL = ("ScriptName KestrovaReceiverScript\n"
               "Function OnCancel(Float afFuelConsumption, Float afMaxFuelRange) Global\nEndFunction\n")
OTHER_EVENTS = [("OnLandingInputInProgress", "bLandingInputInProgress"),
                ("OnMarkerGroupContainerVisibilityChanged", "bMarkerGroupContainerVisibilityChanged"),
                ("OnMarkerGroupEntryClicked", "bMarkerGroupEntryClicked"),
                ("OnMarkerGroupEntryHoverChanged", "bMarkerGroupEntryHoverChanged"),
                ("OnShowRealCursor", "bShowRealCursor"), ("OnQuickSelectChange", "bQuickSelectChange"),
                ("OnHintButtonClicked", "bOnHintButtonClicked"), ("OnGalaxyFocusSystem", "bGalaxyFocusSystem"),
                ("OnClearRoute", "bOnClearRoute"), ("OnOutpostEntrySelected", "bOnOutpostEntrySelected"),
                ("OnExecuteRoute", "bExecuteRoute")]
CANCEL_ONLY_INI = "[Events]\r\n" + "".join(f"{key}=0\r\n" for _, key in OTHER_EVENTS)
SWITCHED_OFF_NOTE = ("KestrovaReceiverScript.psc:1: note: the script lacks "
                     + ", ".join(f for f, _ in OTHER_EVENTS[:-1]) + " and " + OTHER_EVENTS[-1][0]
                     + ": not required while " + INI + " switches off their events ("
                     + ", ".join(f"{key}=0 at line {i + 2}" for i, (_, key) in enumerate(OTHER_EVENTS)) + ")")
REQUEST_CALL = "Function OnRequestedCallback(Float afValue) Global on KestrovaRequestCallback fuelconsumption/maxfuelrange"
CANCEL_SESSION = "boot\nevent SaveLoadEvent\nshow GalaxyStarMapMenu\nfuel 75 12.5 LY\n"


def receiver_slips():
    """The example receiver in a file not named after it, with a misspelt function and an extra
    parameter, and the lines each is told at."""
    text = whole_receiver().replace("Function OnCancel(", "Function OnCancle(").replace(
        "Function OnClearRoute(Float afFuelConsumption, Float afMaxFuelRange)",
        "Function OnClearRoute(Float afFuelConsumption, Float afMaxFuelRange, Float afExtra)")
    return text, {start: text[:text.index("\n" + start)].count("\n") + 2
                  for start in ("ScriptName", "Function OnCancle(", "Function OnClearRoute(")}


def reload_cases(case):
    """The receiver of cancels alone, a Kestrova.ini copied over the first that switches every
    event on, and a save: before it, what may keep Kestrova from reloading; each case with how many
    functions become due."""
    for before, due in case["cases"]:
        yield dict(
            kestrova=True, args=STRICT,
            files={"KestrovaReceiverScript.psc": ONLY_CANCEL, r"Data/SFSE/Plugins/Kestrova.ini": CANCEL_ONLY_INI,
                   "AllOn.ini": "[Events]\r\nbOnCancel=1\r\n"},
            scenario=CANCEL_SESSION + "copy AllOn.ini Data\\SFSE\\Plugins\\Kestrova.ini\n" + before
                     + "event SaveLoadEvent\nevent StarMapMenu_ExecuteRoute\n",
            check=lambda out, err, due=due: [] if len(re.findall(
                r"^KestrovaReceiverScript\.psc:1: error: the script lacks On\w+: Kestrova calls .*; due from "
                r"s\.txt:\d+ on, where Kestrova read Data\\SFSE\\Plugins\\Kestrova\.ini \(event SaveLoadEvent\)\r?$",
                err, re.MULTILINE)) == due and (due == 0) == (
                    "papyrus: KestrovaReceiverScript.OnExecuteRoute 75.000000 12.500000" not in out)
            else [f"not {due} functions due, or Kestrova's calls disagree"],
            exit=5 if due else 0)


SLIPS, SLIP_LINES = receiver_slips()
EVENTS = "(Float afFuelConsumption, Float afMaxFuelRange) Global"

CASES.update({
    # The whole-script check reads the Kestrova.ini the run starts with: the functions of events it
    # switches off, and the request's before one is sent, are not required (one note each kind).
    "a_receiver_of_only_the_events_its_ini_switches_on_passes_strict": dict(
        kestrova=True, args=STRICT, files={"KestrovaReceiverScript.psc": ONLY_CANCEL,
                                           r"Data/SFSE/Plugins/Kestrova.ini": CANCEL_ONLY_INI},
        scenario=CANCEL_SESSION + "event StarMapMenu_OnCancel\nevent StarMapMenu_ExecuteRoute\n",
        stdout_tail=["papyrus: KestrovaReceiverScript.OnCancel 75.000000 12.500000"],
        stderr=[SWITCHED_OFF_NOTE,
                "KestrovaReceiverScript.psc:1: note: the script lacks OnRequestedCallback: Kestrova calls "
                + REQUEST_CALL + "; not required until the scenario sends KestrovaRequestCallback"],
        no_stderr=["error"]),
    # Once the scenario sends the request, OnRequestedCallback is due: one error, at the line to
    # fix, naming the line that made it due; Kestrova's reply to it only points there.
    "the_request_makes_its_function_due_once_it_is_sent": dict(
        kestrova=True, args=STRICT, files={"KestrovaReceiverScript.psc": ONLY_CANCEL,
                                           r"Data/SFSE/Plugins/Kestrova.ini": CANCEL_ONLY_INI},
        scenario=CANCEL_SESSION + "console KestrovaRequestCallback fuelconsumption\n"
                 "console KestrovaRequestCallback maxfuelrange\n",
        stderr=["KestrovaReceiverScript.psc:1: error: the script lacks OnRequestedCallback: Kestrova calls "
                + REQUEST_CALL + "; due from s.txt:5 on, which sends KestrovaRequestCallback",
                "papyrus: note: s.txt:5: KestrovaReceiverScript.OnRequestedCallback does not fit: see "
                "KestrovaReceiverScript.psc:1 above",
                "host: error: --strict: 1 function Kestrova calls is missing from the receiver script or declared "
                "otherwise"],
        check=lambda out, err: [] if err.count("error: the script lacks OnRequestedCallback") == 1 and
        err.count("papyrus: ") == 1 else ["OnRequestedCallback told again"],
        no_stderr=["papyrus: error", "calls do not fit"], exit=5),
    # A later Kestrova.ini counts at Kestrova's reload, as the plug-in counts it: none while the
    # pause menu is open.
    "a_reload_of_kestrova_ini_makes_the_events_it_switches_on_due": dict(
        kestrova=True, expand=reload_cases, cases=[("", 11), ("show PauseMenu\n", 0)]),
    # Each slip of the script told once, at its line; the misspelt function's calls point to its
    # line and offer no misspelling as the name meant.
    "receiver_slips_are_each_told_once_at_their_line": dict(
        args=["--strict", "--receiver", "Receiver.psc"], files={"Receiver.psc": SLIPS},
        scenario="boot\nconsole CGF \"KestrovaReceiverScript.OnCancel\" 1 2\n"
                 "console CGF \"KestrovaReceiverScript.OnCancel\" 1 2\n",
        check=receiver_errors_in_order_on_standard_error([
            f"Receiver.psc:{SLIP_LINES['ScriptName']}: error: ScriptName KestrovaReceiverScript is not the file's name "
            "Receiver: the game's compiler takes the script KestrovaReceiverScript only from KestrovaReceiverScript.psc",
            f"Receiver.psc:{SLIP_LINES['Function OnCancle(']}: error: OnCancle is not a function Kestrova calls; did you "
            f"mean OnCancel? Kestrova calls Function OnCancel{EVENTS} on StarMapMenu_OnCancel",
            f"Receiver.psc:{SLIP_LINES['Function OnClearRoute(']}: error: OnClearRoute takes 3 parameters, Kestrova "
            "passes 2; give the extra parameter a default value (Float afExtra = 0.0); Kestrova calls Function "
            f"OnClearRoute{EVENTS}"], "Receiver.psc:"),
        stderr=[f"papyrus: note: s.txt:2: KestrovaReceiverScript.OnCancel does not fit: see "
                f"Receiver.psc:{SLIP_LINES['Function OnCancle(']} above",
                "host: error: --strict: 2 functions Kestrova calls are missing from the receiver script or declared "
                "otherwise",
                "host: error: --strict: the receiver script's ScriptName does not fit (1 error above)"],
        no_stderr=["did you mean OnCancle", "papyrus: error", "s.txt:3:", "calls do not fit"], exit=5),
})


def freed_menu_cases(case):
    """One case per row of case["cases"]: one use of a freed star map, the scenario line and the
    part the report names."""
    for line, part in case["cases"]:
        yield dict(scenario=FREED_MENU_SETUP + line + "\nleaks\n",
                   stdout_tail=["leaks: game strings 0, GFx values 4, managed strings 1",
                                re.sub(r"^(on \S+ )?console ", "> ", line)],
                   stderr=['game: error: the plug-in used the menu "GalaxyStarMapMenu" after the game freed it: ' + part
                           + " (it read 0x"], exit=4)


def run_case(name, case):
    if "cases" in case:
        subs = case.get("expand", freed_menu_cases)(case)
        return max(run_case(f"{name}[{i}]", sub) for i, sub in enumerate(subs))

    def inspect(folder):
        return ([path for path in case.get("files_after", []) if not os.path.exists(folder / path)],
                [path for path in case.get("absent_after", []) if os.path.exists(folder / path)])

    # files: name to text, bytes, or the name of a test plug-in to copy there.
    copies = {name: text for name, text in case.get("files", {}).items()
              if isinstance(text, str) and text in PLUGINS}
    files = {name: text if isinstance(text, bytes) else text.encode()
             for name, text in case.get("files", {}).items() if name not in copies}

    def prepare(folder):
        for name, plugin in copies.items():
            shutil.copy(os.path.join(os.environ["KESTROVA_BIN"], plugin), folder / name)

    # kestrova: Kestrova.dll alone (the case holds the ctest lock kestrova-game); plugins=None: an
    # empty plug-in folder; otherwise the test plug-ins and those named.
    plugins = None if case.get("kestrova") else [] if case.get("plugins", []) is None else \
        PLUGINS + case.get("plugins", [])
    run = run_host(case.get("scenario"), options=case.get("args", []),
                   files=files, prepare=prepare, plugins=plugins,
                   stdin=None if case.get("stdin_null") else case.get("stdin", "").encode(),
                   scenario_name="s.txt", inspect=inspect,
                   timeout=100)
    out = run.raw_stdout.decode("utf-8", "replace").split("\n")
    if out and out[-1] == "":
        out.pop()
    err = run.stderr
    problems = []

    def matches(expected, actual):
        return re.fullmatch(expected[3:], actual) if expected.startswith("re:") else expected == actual

    if "stdout" in case:
        expected = case["stdout"]
        got = out[:len(expected)] if case.get("stdout_prefix_only") else out
        if len(got) != len(expected) or not all(matches(e, a) for e, a in zip(expected, got)):
            problems.append("standard output differs")
    if "stdout_tail" in case:
        expected = case["stdout_tail"]
        got = out[-len(expected):]
        if len(got) != len(expected) or not all(matches(e, a) for e, a in zip(expected, got)):
            problems.append("the end of standard output differs")
    for part in case.get("stderr", []):
        found = re.search(part[3:], err, re.MULTILINE) if part.startswith("re:") else part in err
        if not found:
            problems.append(f"standard error lacks: {part}")
    for part in case.get("no_stderr", []):
        if part in err:
            problems.append(f"standard error has: {part}")
    if run.returncode != case.get("exit", 0):
        problems.append(f"exit code {run.returncode}, expected {case.get('exit', 0)}")
    if "check" in case:
        problems.extend(case["check"](out, err))
    missing, unexpected = run.inspected
    problems += [f"missing file {path}" for path in missing]
    problems += [f"unexpected file {path}" for path in unexpected]
    if problems:
        print(f"case {name} failed: " + "; ".join(problems))
        print("--- expected stdout ---")
        print("\n".join(case.get("stdout", case.get("stdout_tail", []))))
        print("--- stdout ---")
        print("\n".join(out))
        print("--- stderr ---")
        print(err)
        return 1
    print(f"case {name} passed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--list-kestrova", action="store_true", help="the cases that run Kestrova.dll")
    parser.add_argument("--case")
    options = parser.parse_args()
    if options.list or options.list_kestrova:
        print("\n".join(name for name, case in CASES.items() if options.list or case.get("kestrova")))
        return 0
    return run_case(options.case, CASES[options.case])


if __name__ == "__main__":
    sys.exit(main())
