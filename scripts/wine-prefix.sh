# Sourced by the scripts that run Windows programs: creates the build tree's Wine prefix on first
# use and keeps one persistent wineserver for the run (a Wine start then takes well under a second).
# The wineserver must not hold the caller's output open, or CI waits for it forever: all three of
# its standard streams go to /dev/null, and stop_wineserver ends it. Needs $repo, the checkout;
# the environment is scripts/wine-env.sh's.
source "$repo/scripts/wine-env.sh"

start_wineserver() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating the prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
  fi
  # Wine links the user's Documents folder to $HOME, which every prefix would then share; the
  # plug-in's log file lies there, so each prefix gets a Documents folder of its own.
  for documents in "$WINEPREFIX"/drive_c/users/*/Documents; do
    if [ -L "$documents" ]; then
      rm "$documents" && mkdir -p "$documents"
    fi
  done
  wineserver -p </dev/null >/dev/null 2>&1 &
  # The first program of a prefix starts its services, which inherit that program's standard
  # streams and, with a persistent wineserver, hold them open: a test runner that reads a program's
  # output would wait for them until it times out. Start them here, on /dev/null.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  trap stop_wineserver EXIT
}

stop_wineserver() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
}
