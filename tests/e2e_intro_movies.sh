#!/bin/bash
# The real program plays each generated intro movie to its end, chosen in
# its launcher's "Intro style" (Alt+I steps to the next choice) under Xvfb:
# the movie's moving pictures fill the screen, its music reaches the audio
# device (SDL's disk driver writes what the device plays to a file), and
# the edition-logo splash (a dark picture that stays still, where the movie
# never does) follows when the movie has ended, not before. Only the chosen
# movie is left in the data folder, so a wrong choice finds no movie and
# goes straight to the splash. A picture of the
# movie as the program shows it goes to <build>/artefacts/.
# Usage: e2e_intro_movies.sh <program> <build dir> 0|1|2
set -u

program=$1
build=$2
style=$3
name=$(basename "$program")
movies=(intro.mpeg intro_remastered.mpeg intro_remake.mpeg)
movie=${movies[$style]}

e2e_label="e2e intro movie $name $movie"
. "$(dirname "$0")/e2e_common.sh"

cp "$program" "$dir/" || fail "cannot copy the program"
e2e_make_data "$dir" || fail "korvane-mkdata failed"
[ -f "$dir/korvane/$movie" ] || fail "no generated $movie"
for other in "${movies[@]}"; do
	[ "$other" = "$movie" ] || rm -f "$dir/korvane/$other"
done
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$dir/korvane/$movie")
[ -n "$seconds" ] || fail "ffprobe cannot read $movie"

# The movie is opened relative to the current directory.
(cd "$dir" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw" exec "./$name" >"$dir/output.log" 2>&1) &
pid=$!
e2e_wait_launcher
keys=
for _ in $(seq 1 "$style"); do
	keys="$keys alt+i"
done
# shellcheck disable=SC2086
e2e_launcher_key $keys alt+p
e2e_launcher_done=1
e2e_wait_window
start=$(date +%s.%N)

# The movie opens in the dark and brightens (the screen's mean counts the
# black around the game's picture); then its pictures move.
# The game's clock runs slow when frames do, so the waits are generous.
playing=0
for _ in $(seq 1 300); do
	e2e_look root
	playing=$look_mean
	awk -v m="$playing" 'BEGIN { exit !(m > 0.05) }' && break
	kill -0 "$pid" 2>/dev/null || fail "the program ended"
	sleep 0.1
done
awk -v m="$playing" 'BEGIN { exit !(m > 0.05) }' || fail "no movie picture on the screen (mean $playing)"
screen_shot() {
	import -window root "$1" || fail "screenshot failed"
}
screen_shot "$dir/playing.png"
sleep 2
screen_shot "$dir/later.png"
previous_at=$(e2e_elapsed)
moved=$(e2e_measure "$dir/playing.png" "$dir/later.png" -compose difference -composite -colorspace Gray -format '%[fx:mean]' info:) ||
	fail "$moved"
awk -v d="$moved" 'BEGIN { exit !(d > 0.01) }' || fail "the movie's picture does not move (difference $moved)"
mkdir -p "$build/artefacts"
cp "$dir/later.png" "$build/artefacts/e2e_intro_movie_${name}_${movie%.mpeg}.png"

# The splash follows at the movie's end: the first of two screenshots, half
# a second apart, that are dark and the same.
until=$(awk -v s="$seconds" 'BEGIN { print s * 3 + 20 }')
previous="$dir/later.png"
ended=
while :; do
	shot_at=$(e2e_elapsed)
	screen_shot "$dir/after.png"
	after=$(e2e_measure "$dir/after.png" -colorspace Gray -format '%[fx:mean]' info:) || fail "$after"
	change=$(e2e_measure "$previous" "$dir/after.png" -compose difference -composite -colorspace Gray -format '%[fx:mean]' info:) ||
		fail "$change"
	if awk -v m="$after" -v d="$change" 'BEGIN { exit !(m < 0.06 && d < 0.002) }'; then
		ended=$previous_at
		break
	fi
	awk -v e="$shot_at" -v u="$until" 'BEGIN { exit !(e > u) }' && fail "the movie is still on the screen after $shot_at s (mean $after)"
	cp "$dir/after.png" "$dir/previous.png"
	previous="$dir/previous.png"
	previous_at=$shot_at
	sleep 0.5
done
awk -v e="$ended" -v s="$seconds" 'BEGIN { exit !(e > s - 0.5) }' || fail "the movie ended after $ended s, before its $seconds s"

e2e_close_window
[ "$rc" -eq 0 ] || fail "exit code $rc"
grep -q Abort "$dir/output.log" && fail "aborted"

# The movie's music fills the device's output while it plays (stereo
# floats at 44100 Hz): its first seconds less the dark opening.
[ -s "$dir/audio.raw" ] || fail "the audio device wrote nothing"
movie_bytes=$(awk -v s="$seconds" 'BEGIN { printf "%d", (s - 1) * 44100 * 8 }')
rms=$(e2e_audio_rms "$dir/audio.raw" "$movie_bytes")
awk -v r="$rms" 'BEGIN { exit !(r > 0.02) }' || fail "no movie sound in the device output (rms $rms)"
echo "$e2e_label: ok (picture mean $playing, moved by $moved, splash after $ended s of $seconds s; sound rms $rms)"
