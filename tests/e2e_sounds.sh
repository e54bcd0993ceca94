#!/bin/bash
# The real program with the launcher's built-in choices (the WAV engine for
# the sound effects, music on): past the intro to the main menu, a step
# down and up, through the race set-up pages into a race, and its start
# countdown. What the audio device played (SDL's disk driver writes it to a
# file) must hold the menu sounds and the four countdown voices at the WAV
# engine's volume for the save's sound-effect volume, and no effect that was
# not played.
# Usage: e2e_sounds.sh <program> <build dir>
set -u

program=$1
build=$2
name=$(basename "$program")

e2e_label="e2e sounds $name"
. "$(dirname "$0")/e2e_common.sh"

cp "$program" "$dir/" || fail "cannot copy the program"
e2e_make_data "$dir" || fail "korvane-mkdata failed"

(cd "$dir" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw" exec "./$name" >"$dir/output.log" 2>&1) &
pid=$!
e2e_wait_window

alive() {
	kill -0 "$pid" 2>/dev/null || fail "the program ended"
	grep -q Abort "$dir/output.log" && fail "aborted"
	return 0
}

key() {
	alive
	xdotool key --window "$window" "$1"
	sleep 0.6
}

# Past the intro and the edition-logo splash to the title, left with PRESS
# ENTER, and on to the main menu's first page.
e2e_to_title
key Return
e2e_wait_page_title
key Down
key Up
# Every set-up page to the circuit page, then into the race.
for _ in 1 2 3 4 5 6; do
	key Return
done

# The race's start countdown, to its go.
e2e_wait_go "$dir/audio.raw"
alive
mkdir -p "$build/artefacts"
import -window root "$build/artefacts/e2e_sounds_${name}_race.png" || fail "screenshot failed"
e2e_close_window
[ "$rc" -eq 0 ] || fail "exit code $rc"
grep -q Abort "$dir/output.log" && fail "aborted"
[ -s "$dir/audio.raw" ] || fail "the audio device wrote nothing"

# In the whole output, every effect played is found, and none other.
heard() {
	e2e_heard "$dir/audio.raw" "$1"
	local found_rc=$?
	cat "$dir/found.txt" >>"$dir/found.log"
	return $found_rc
}
for effect in MENUMOVE MENSLECT COUNT3 COUNT2 COUNT1 COUNTGO; do
	heard "$effect" || fail "$effect not heard: $(cat "$dir/found.log")"
done
# Played nowhere in this run: not found.
for effect in SIREN EXPLODE1; do
	heard "$effect" && fail "$effect found, though never played: $(cat "$dir/found.log")"
done
echo "$e2e_label: ok"
sed "s|$dir/korvane/||" "$dir/found.log"
