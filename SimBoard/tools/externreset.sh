#!/bin/sh
# Test tooling: an external reset command for simulated boards.
#
#   externreset.sh [--log FILE] [--exit N] --portnum PORT [--cfgfile PATH]
#
# Appends each of its arguments, one a line, to FILE (so a test sees how the
# shell split the command line), then power-cycles the board that serves PORT:
# simboard keeps its process id in "PORT.pid" (its --pid-file default) and
# takes SIGUSR1 as a reset. Returns once the board has taken the signal.
# --exit N returns N at once instead, without a reset.
#
# Exit status: 0 reset done, N for --exit N, 2 bad arguments, 3 no board
# found for PORT, 4 the board did not take the signal.

log= port= exit_now=
parse() {
    while [ $# -gt 0 ]; do
        [ $# -ge 2 ] || return 1
        case $1 in
        --log) log=$2 ;;
        --exit) exit_now=$2 ;;
        --portnum) port=$2 ;;
        --cfgfile) ;;
        *) return 1 ;;
        esac
        shift 2
    done
}
parse "$@"
parsed=$?
if [ -n "$log" ]; then
    for arg in "$@"; do printf '%s\n' "$arg"; done >>"$log"
fi
[ $parsed -eq 0 ] || exit 2
[ -n "$exit_now" ] && exit "$exit_now"
[ -n "$port" ] || exit 2

pid=$(cat -- "$port.pid" 2>/dev/null) || exit 3
case $pid in
'' | *[!0-9]*) exit 3 ;;
esac
kill -USR1 "$pid" 2>/dev/null || exit 3

# Taken once SIGUSR1 (bit 9 of the mask) is no longer pending.
tries=0
while [ $tries -lt 500 ]; do
    pending=$(sed -n 's/^ShdPnd:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) || exit 0
    [ -z "$pending" ] && exit 0
    [ $(( 0x$pending & 0x200 )) -eq 0 ] && exit 0
    sleep 0.01
    tries=$((tries + 1))
done
exit 4
