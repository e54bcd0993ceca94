#!/bin/bash
# Runs one game program from a copy in a fresh directory, so that its
# program directory (and with it the save file) is that directory: waits for
# its window, takes a screenshot, closes the window through the window
# system and checks how the program ended.
# Usage: e2e_run.sh <program> <build dir> <screenshot file or "-">
#        e2e_run.sh --abort <program> <build dir> <VAR=value> <message regex>
#   The second form starts the program with one variable set in its
#   environment and expects it to end through the abort helper, with the
#   message, before it writes any save file.
#        e2e_run.sh --no-mappings <program> <build dir>
#   The third form runs without gamecontrollerdb.txt: the program says so
#   and runs on.
#        e2e_run.sh --alt-return <program> <build dir>
#   The fourth form presses Alt+Return twice in the window: each press
#   flips full screen and the save written in that frame shows it.
#        e2e_run.sh --big-save <program> <build dir>
#   The fifth form starts with a 20 MB save file, larger than temp memory:
#   the program says the save is not one, and replaces it in its first frame.
#        e2e_run.sh --no-display <program> <build dir>
#   The sixth form starts without a display and without SDL_VIDEODRIVER:
#   the program ends saying that no display could be opened.
set -u
# The arguments as given, for the run on the script's own X server.
e2e_args=("$@")

abort_env=
no_mappings=
alt_return=
big_save=
no_display=
if [ "$1" = "--big-save" ]; then
	big_save=1
	set -- "$2" "$3" -
elif [ "$1" = "--no-display" ]; then
	no_display=1
	set -- "$2" "$3" -
elif [ "$1" = "--no-mappings" ]; then
	no_mappings=1
	set -- "$2" "$3" -
elif [ "$1" = "--alt-return" ]; then
	alt_return=1
	set -- "$2" "$3" -
elif [ "$1" = "--abort" ]; then
	abort_env=$4
	abort_message=$5
	set -- "$2" "$3" -
fi
program=$1
build=$2
shot=$3
name=$(basename "$program")
e2e_label="e2e $name"
. "$(dirname "$0")/e2e_common.sh"

cp "$program" "$dir/" || fail "cannot copy the program"
e2e_make_data "$dir" || fail "korvane-mkdata failed"
if [ -n "$no_mappings" ]; then
	rm -f "$dir/gamecontrollerdb.txt"
fi

if [ -n "$no_display" ]; then
	(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 20 "$dir/$name" \
		>"$dir/output.log" 2>&1)
	rc=$?
	[ "$rc" -eq 1 ] || fail "exit code $rc without a display, expected 1"
	grep -Eq '^Abort at "src/main\.cpp" line [0-9]+: Could not open a display' "$dir/output.log" ||
		fail "no message that no display could be opened"
	[ ! -e "$dir/$save" ] || fail "$save written although the program aborted"
	echo "e2e $name: ends without a display"
	exit 0
fi

if [ -n "$big_save" ]; then
	head -c 20000000 /dev/urandom >"$dir/$save" || fail "cannot write the big save"
fi

if [ -n "$abort_env" ]; then
	(cd / && env SDL_AUDIODRIVER=dummy "$abort_env" timeout 20 "$dir/$name" >"$dir/output.log" 2>&1)
	rc=$?
	[ "$rc" -eq 1 ] || fail "exit code $rc with $abort_env, expected 1"
	grep -Eq "^Abort at \"src/[a-z_/]+\.cpp\" line [0-9]+: $abort_message" "$dir/output.log" ||
		fail "no abort message matching '$abort_message' with $abort_env"
	[ ! -e "$dir/$save" ] || fail "$save written although the program aborted"
	echo "e2e $name: aborts with $abort_env"
	exit 0
fi

(cd / && SDL_AUDIODRIVER=dummy exec "$dir/$name" >"$dir/output.log" 2>&1) &
pid=$!

e2e_wait_window

# The first frame writes the save file: once it is there (and, over a big
# one, of its own size) the game is running.
for _ in $(seq 1 400); do
	[ -f "$dir/$save" ] && [ "$(stat -c %s "$dir/$save")" -eq 1332 ] && break
	kill -0 "$pid" 2>/dev/null || break
	sleep 0.05
done
[ -f "$dir/$save" ] || fail "no save file after the first frame"
[ "$(stat -c %s "$dir/$save")" -eq 1332 ] || fail "the first frame did not replace the save"
# The frame clears the dirty byte before it writes; shutdown sets it again.
first_dirty=$(od -An -tu1 -j4 -N1 "$dir/$save" | tr -d ' ')
[ "$first_dirty" = "0" ] || fail "the first frame wrote dirty byte $first_dirty"

# The full-screen byte of the save file.
fullscreen_byte() {
	od -An -tu1 -j22 -N1 "$dir/$save" 2>/dev/null | tr -d ' '
}

wait_fullscreen_byte() {
	for _ in $(seq 1 200); do
		[ "$(fullscreen_byte)" = "$1" ] && return 0
		sleep 0.05
	done
	return 1
}

if [ -n "$alt_return" ]; then
	[ "$(fullscreen_byte)" = "1" ] || fail "the game did not start in full screen"
	xdotool key --window "$window" alt+Return
	wait_fullscreen_byte 0 || fail "Alt+Return did not leave full screen"
	xdotool key --window "$window" alt+Return
	wait_fullscreen_byte 1 || fail "the second Alt+Return did not go back to full screen"
fi

if [ "$shot" != "-" ]; then
	import -window root "$shot" || fail "screenshot failed"
fi

e2e_close_window

[ "$rc" -eq 0 ] || fail "exit code $rc"
grep -q Abort "$dir/output.log" && fail "aborted"
size=$(stat -c %s "$dir/$save")
[ "$size" -eq 1332 ] || fail "$save has $size bytes"
dirty=$(od -An -tu1 -j4 -N1 "$dir/$save" | tr -d ' ')
[ "$dirty" = "1" ] || fail "$save has dirty byte $dirty"
if [ -n "$no_mappings" ]; then
	grep -qx "Failed to load gamecontrollerdb.txt" "$dir/output.log" || fail "no message about the missing mappings"
else
	grep -q "Failed to load gamecontrollerdb.txt" "$dir/output.log" && fail "mappings not loaded"
fi
if [ -n "$big_save" ]; then
	grep -qx "unexpected size/magic for save data" "$dir/output.log" || fail "no message about the big save"
fi
leftovers=$(find "$dir" -name "$save.*")
[ -z "$leftovers" ] || fail "temporary save file left: $leftovers"
echo "e2e $name: ok"
