#!/bin/bash
# The real program's launcher under Xvfb, worked with real key presses:
#   size       "Window" and "320x240 (4/3)" chosen: the game window opens at
#              320 x 240 (and the launcher's screenshot goes to
#              <build>/artefacts/e2e_launcher_<program>.png);
#   cancel     "_Cancel" (Alt+C) and
#   close      the close gadget end the program with code 0 before its
#              first frame: nothing is heard and the save is written once,
#              at shutdown;
#   ctrl_c     Ctrl+C in the launcher and
#   interrupt  the interrupt signal start the game as "_Play Game" does.
# Usage: e2e_launcher.sh <program> <build dir> size|cancel|close|ctrl_c|interrupt
set -u

program=$1
build=$2
mode=$3
name=$(basename "$program")

e2e_label="e2e launcher $name $mode"
. "$(dirname "$0")/e2e_common.sh"

cp "$program" "$dir/" || fail "cannot copy the program"
e2e_make_data "$dir" || fail "korvane-mkdata failed"

(cd "$dir" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw" exec "./$name" >"$dir/output.log" 2>&1) &
pid=$!
e2e_wait_launcher

# The largest sample the audio device played (0 when it played nothing).
loudest() {
	od -An -v -tf4 "$dir/audio.raw" 2>/dev/null |
		awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}

# The game runs: its window shows and closes as the window system asks.
game_runs() {
	e2e_launcher_done=1
	e2e_wait_window
	sleep 1
	e2e_close_window
	[ "$rc" -eq 0 ] || fail "exit code $rc"
}

case "$mode" in
	size)
		mkdir -p "$build/artefacts"
		import -window "$launcher" "$build/artefacts/e2e_launcher_$name.png" || fail "screenshot failed"
		keys="alt+t"
		for _ in $(seq 1 9); do
			keys="$keys alt+shift+r"
		done
		e2e_launcher_key $keys alt+p
		e2e_launcher_done=1
		e2e_wait_window
		for _ in $(seq 1 100); do
			geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
			[ "$geometry" = "320x240" ] && break
			sleep 0.1
		done
		[ "$geometry" = "320x240" ] || fail "the game window is $geometry, not 320x240"
		e2e_close_window
		[ "$rc" -eq 0 ] || fail "exit code $rc"
		;;
	cancel | close)
		if [ "$mode" = "cancel" ]; then
			e2e_launcher_key alt+c
		else
			"$build/tests/x11_close" "$launcher" || fail "x11_close failed"
		fi
		e2e_wait_exit "after the launcher ended"
		[ "$rc" -eq 0 ] || fail "exit code $rc"
		[ -f "$dir/$save" ] || fail "no save written at shutdown"
		peak=$(loudest)
		awk -v p="$peak" 'BEGIN { exit !(p == 0) }' || fail "sound was played (peak $peak): a frame ran"
		;;
	ctrl_c)
		e2e_launcher_key ctrl+c
		game_runs
		;;
	interrupt)
		kill -INT "$pid"
		game_runs
		;;
	*)
		fail "unknown mode $mode"
		;;
esac
grep -q Abort "$dir/output.log" && fail "aborted"
echo "$e2e_label: ok"
