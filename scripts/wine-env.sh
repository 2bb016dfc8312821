# The Wine environment of every Windows program the scripts and the tests run, sourced (POSIX sh)
# by scripts/wine-run and scripts/wine-prefix.sh with $repo naming the checkout:
#   KESTROVA_WINEPREFIX names the prefix (default: build/wineprefix of the checkout); WINEPREFIX
#   follows it.
#   KESTROVA_WINEDEBUG, when set, is passed to Wine as WINEDEBUG (err+all shows what Wine reports);
#   otherwise Wine reports nothing.
#   Wine's .NET and HTML engines are never installed into a prefix: their prompts would wait for
#   a user. The caller's own WINEDLLOVERRIDES are kept after that.
export KESTROVA_WINEPREFIX="${KESTROVA_WINEPREFIX:-$repo/build/wineprefix}"
export WINEPREFIX="$KESTROVA_WINEPREFIX"
export WINEDEBUG="${KESTROVA_WINEDEBUG:--all}"
case "${WINEDLLOVERRIDES:-}" in
  "mscoree,mshtml="*) ;;  # set already (wine-run started from a script that sourced this)
  *) export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" ;;
esac
