#!/bin/bash
# The main job: sets up a fresh machine, builds everything, and runs the star map session
# (examples/star-map-session.txt) in the stand-in host Starfield.exe with the real Kestrova.dll,
# in a game folder under build/. Prints the Papyrus calls the receiver script gets and the path of
# the plug-in's log file.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bash scripts/build.sh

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
status=0
(cd "$game" && "$repo/scripts/wine-run" "$repo/build/bin/Starfield.exe" \
   --receiver KestrovaReceiverScript.psc star-map-session.txt) >"$game/host-output.txt" || status=$?
grep -E '^(papyrus|console|leaks):' "$game/host-output.txt" || true

log=$(find "$WINEPREFIX/drive_c/users" -path '*/Documents/My Games/Starfield/SFSE/Logs/*' \
        -name 'Kestrova - SFSE Plugin by Kestrova Project.log' 2>/dev/null | head -n 1)
echo
echo "== Full host output: $game/host-output.txt"
echo "== Plug-in log file: ${log:-(not written)}"
exit $status
