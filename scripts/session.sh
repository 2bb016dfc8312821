#!/bin/bash
# The main job: sets up a fresh machine, builds what it runs (Starfield.exe, Kestrova.dll and the
# stub steam_api64.dll; scripts/build.sh builds the rest), and runs the star map session
# (examples/star-map-session.txt) in the stand-in host Starfield.exe with the real Kestrova.dll,
# in a game folder under build/ (nothing is written outside build/). Prints the Papyrus calls the
# receiver script gets and the path of the plug-in's log file.
#
#   bash scripts/session.sh
#   KESTROVA_SKIP_BUILD=1 bash scripts/session.sh   # with the programs already in build/bin
#
# Needs bash: started with sh, it starts itself again under bash.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
if [ "${KESTROVA_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/setup.sh
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target Starfield Kestrova steam_api64
fi

source scripts/wine-prefix.sh
start_wineserver

# The game folder: the plug-in where the script extender looks for it, a Kestrova.ini the player
# has edited (cancel events switched off), and the receiver script the host checks calls against.
game="$repo/build/star-map-session"
rm -rf "$game"
mkdir -p "$game/Data/SFSE/Plugins"
cp build/bin/Kestrova.dll "$game/Data/SFSE/Plugins/"
printf '[Papyrus]\r\nsScriptName=KestrovaReceiverScript\r\n[Events]\r\nbOnCancel=0\r\n' \
  >"$game/Data/SFSE/Plugins/Kestrova.ini"
cp examples/KestrovaReceiverScript.psc examples/star-map-session.txt "$game/"

echo
echo "== Kestrova.ini before the session"
tr -d '\r' <"$game/Data/SFSE/Plugins/Kestrova.ini"
echo
echo "== Papyrus calls the receiver script gets (and the console's own lines)"
# The host prints a line before every way it can end with exit code 1 (set-up errors) and says
# where it wrote its address library before it runs a plug-in, so a start that Wine failed (seen on
# loaded machines in a fresh prefix) is made once more, and the output says so.
status=0
(cd "$game" && "$repo/scripts/wine-run" --retry-silent-start "$repo/build/bin/Starfield.exe" \
   --receiver KestrovaReceiverScript.psc star-map-session.txt) >"$game/host-output.txt" 2>&1 || status=$?
grep -E '^(sfse|papyrus|console|leaks|game|host|wine-run):|error:|note:' "$game/host-output.txt" || true

log=$(find "$WINEPREFIX/drive_c/users" -path '*/Documents/My Games/Starfield/SFSE/Logs/*' \
        -name 'Kestrova - SFSE Plugin by Kestrova Project.log' 2>/dev/null | head -n 1)
echo
echo "== Full host output: \"$game/host-output.txt\""
if [ -n "$log" ]; then
  echo "== Plug-in log file: \"$log\""
else
  echo "== Plug-in log file: (not written)"
fi
if [ "$status" != 0 ]; then
  # What went wrong may lie in lines the filter above leaves out (Wine's own, for one).
  echo "== The host ended with exit code $status; its whole output:"
  cat "$game/host-output.txt"
fi
exit $status
