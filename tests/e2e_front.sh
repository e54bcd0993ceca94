#!/bin/bash
# The real program under Xvfb from its start, driven by key presses: the
# intro (ended with select), the edition-logo splash for its 17 s whatever
# is pressed, the title, the attract race it starts when left alone and
# the title again when that race has run its time, then PRESS ENTER into
# the main menu and through every option page; settings changed there and
# a key rebound on the controls page are in the save file at once and
# after a restart, and the rebound key drives the ship in a race while the
# old one no longer does. The music is checked in SDL's disk driver output.
# Screenshots of each screen go to <build>/artefacts/e2e_front_<name>.png.
# Usage: e2e_front.sh <program> <build dir>
set -u

program=$1
build=$2
name=$(basename "$program")

e2e_label="e2e front $name"
. "$(dirname "$0")/e2e_common.sh"

artefacts="$build/artefacts"
mkdir -p "$artefacts"

cp "$program" "$dir/" || fail "cannot copy the program"
e2e_make_data "$dir" || fail "korvane-mkdata failed"

# Music and movie files are opened relative to the current directory.
start() {
	(cd "$dir" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/$1" exec "./$name" >>"$dir/output.log" 2>&1) &
	pid=$!
	e2e_wait_window
}

alive() {
	kill -0 "$pid" 2>/dev/null || fail "the program ended"
	grep -q Abort "$dir/output.log" && fail "aborted"
	return 0
}

shot() {
	alive
	import -window "$window" "$dir/$1.png" || fail "screenshot failed"
	cp "$dir/$1.png" "$artefacts/e2e_front_$1.png"
}

# Sets $diff to the normalised root-mean-square difference of two
# screenshots, 0..1, on small copies (the title's model turns and its PRESS
# ENTER blinks).
difference() {
	convert "$1" -resize 160x90! "$dir/small_a.png" && convert "$2" -resize 160x90! "$dir/small_b.png" ||
		fail "cannot scale $1 and $2"
	diff=$(e2e_rmse "$dir/small_a.png" "$dir/small_b.png") || fail "$diff"
}

same_screen() {
	difference "$1" "$2"
	awk -v d="$diff" 'BEGIN { exit !(d < 0.08) }'
}

# Whether a menu page's title stands at the top of a picture.
has_title() {
	e2e_title_band "$1" "$dir/band.png"
	e2e_has_title
}

key() {
	alive
	xdotool key --window "$window" "$1"
	sleep 0.35
}

# The save file's bytes at an offset, as unsigned decimals.
save_bytes() {
	od -An -v -tu1 -j"$1" -N"$2" "$dir/$save" | tr -s ' ' | sed 's/^ //; s/ $//'
}

expect_save() {
	for _ in $(seq 1 100); do
		[ "$(save_bytes "$1" "$2")" = "$3" ] && return 0
		sleep 0.1
	done
	fail "$4: save bytes at $1 are '$(save_bytes "$1" "$2")', not '$3'"
}

# The bytes the audio device has written to file $1 so far.
audio_bytes() {
	stat -c %s "$dir/$1" 2>/dev/null || echo 0
}

# RMS of $3 seconds of the device output in file $1 from byte $2 on (stereo
# floats at 44100 Hz).
audio_rms() {
	local len=$(($3 * 44100 * 8))
	[ "$(audio_bytes "$1")" -ge $(($2 + len)) ] || fail "the device wrote too little to $1"
	od -An -v -tf4 -j"$2" -N"$len" "$dir/$1" |
		awk '{ for (i = 1; i <= NF; i++) { s += $i * $i; n++ } } END { print (n ? sqrt(s / n) : 0) }'
}

# Seconds since $1 (a date +%s.%N).
since() {
	awk -v s="$1" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }'
}

# First run ------------------------------------------------------------------

start audio.raw
# Select ends the intro; the splash follows.
e2e_to_splash
splash_bytes=$(audio_bytes audio.raw)
cp "$dir/splash.png" "$artefacts/e2e_front_intro_ended.png"
shot splash
# Keys do nothing on the splash.
for k in Return x Escape BackSpace Down; do
	key "$k"
done
sleep 8
shot splash_later
same_screen "$dir/splash.png" "$dir/splash_later.png" || fail "the splash left within $(since "$t_splash") s (left by a key?)"

# The title follows when the splash has run its 17 s of game time, which is
# no shorter here (the splash was seen at most a second after it began).
e2e_wait_title
awk -v t="$title_after" 'BEGIN { exit !(t > 16) }' || fail "the title came $title_after s after the splash"
cp "$dir/title.png" "$artefacts/e2e_front_title.png"
t_title=$(date +%s.%N)

# Takes screenshot $1 until it shows the title's screen (with "same") or
# another (with "other"), at most $3 times; sets $seen_after to the seconds
# from $4 (a date +%s.%N) until it did.
wait_title_screen() {
	local is
	for _ in $(seq 1 "$3"); do
		shot "$1"
		is=other
		same_screen "$dir/title.png" "$dir/$1.png" && is=same
		if [ "$is" = "$2" ]; then
			seen_after=$(since "$4")
			return 0
		fi
		sleep 0.5
	done
	return 1
}

# Left alone, the title starts an attract race after 10 s.
sleep 5
shot title_later
same_screen "$dir/title.png" "$dir/title_later.png" || fail "the title left before its 10 s"
wait_title_screen attract other 120 "$t_title" || fail "no attract race $(since "$t_title") s after the title"
attract_after=$seen_after
awk -v t="$attract_after" 'BEGIN { exit !(t > 9) }' || fail "the attract race came $attract_after s after the title"
t_attract=$(date +%s.%N)
attract_bytes=$(audio_bytes audio.raw)

# The first attract race shows the credits and goes back to the title
# after 120 s.
sleep 100
shot attract_later
same_screen "$dir/title.png" "$dir/attract_later.png" && fail "the attract race ended before its time"
wait_title_screen title_again same 300 "$t_attract" ||
	fail "the attract race did not go back to the title within $(since "$t_attract") s"
back=$seen_after
# Its time is the game's, which runs slow when frames are.
awk -v b="$back" 'BEGIN { exit !(b > 105 && b < 180) }' || fail "back on the title $back s after the attract race was seen"

# The music plays from the splash on: the intro track, then the title's.
rms_splash=$(audio_rms audio.raw "$splash_bytes" 9)
awk -v r="$rms_splash" 'BEGIN { exit !(r > 0.01) }' || fail "no music on the splash (rms $rms_splash)"
rms_attract=$(audio_rms audio.raw $((attract_bytes + 10 * 44100 * 8)) 30)
awk -v r="$rms_attract" 'BEGIN { exit !(r > 0.01) }' || fail "no music during the attract race (rms $rms_attract)"

# PRESS ENTER: the main menu.
key Return
sleep 0.5
shot main_menu
same_screen "$dir/title.png" "$dir/main_menu.png" && fail "Return did not leave the title"
has_title "$dir/main_menu.png" || fail "no title on the main menu's first page"

# OPTIONS, then each of its pages.
key Down
key Return
shot options

key Return
shot game_config
# RENDER OF DISTANCE (the third toggle) to MEDIUM: offset 40, word 1.
key Down
key Down
key Right
expect_save 40 4 "0 0 0 1" "render distance"
shot game_config_changed
key BackSpace

key Down
key Return
shot controls
# THRUST (the seventh action) to Q (button 20): offset 76 + 2 x 6.
for _ in 1 2 3 4 5 6; do
	key Down
done
xdotool key --window "$window" Return
sleep 0.5
shot awaiting_input
key q
expect_save 88 1 "20" "thrust's key"
shot controls_rebound
key BackSpace

key Down
key Return
shot video
# SHOW FPS (the fourth toggle) on: offset 21.
key Down
key Down
key Down
key Right
expect_save 21 1 "1" "show fps"
key BackSpace

key Down
key Return
shot audio
# MUSIC VOLUME from 0.5 to 0.6: offset 12, float 0x3f19999a.
key Right
expect_save 12 4 "63 25 153 154" "music volume"
shot audio_changed
key BackSpace

key Down
key Return
shot best_times
key Return
shot best_time_trial_times
key Right
shot best_time_trial_times_circuit_2
key BackSpace
key BackSpace
key BackSpace

# QUIT TO AMIGADOS, below OPTIONS: asks, "NO" first, which goes back to the
# first page, then "YES" ends the program.
key Down
key Return
shot quit
key Return
shot quit_no
has_title "$dir/quit.png" && fail "the quit page has a title at the top"
has_title "$dir/quit_no.png" || fail "NO did not go back to the first page"
key Return
shot quit_again
has_title "$dir/quit_again.png" && fail "NO did not go back to the first page, on its last entry"
key Left
xdotool key --window "$window" Return
e2e_wait_exit "after YES"
[ "$rc" -eq 0 ] || fail "exit code $rc after YES"
grep -q Abort "$dir/output.log" && fail "aborted"

# Second run: the settings are loaded, and the first frame writes them back.
rm -f "$dir/$save.before"
cp "$dir/$save" "$dir/$save.before"
start audio2.raw
# The first frame clears the dirty byte that shutdown set, and writes.
expect_save 4 1 "0" "the first frame's write"
expect_save 40 4 "0 0 0 1" "render distance after the restart"
expect_save 21 1 "1" "show fps after the restart"
expect_save 12 4 "63 25 153 154" "music volume after the restart"
expect_save 88 1 "20" "thrust's key after the restart"

# Into a time trial on the first circuit: START GAME, the 1995 levels, the
# slower class, TIME TRIAL, the first team, its first pilot, the first
# circuit.
e2e_to_title
key Return
e2e_wait_page_title
for k in Return Return Return Down Down Return Return Return Return; do
	key "$k"
done
# Past the countdown, with the ship settled on the grid and the rescue
# droid flown off: the view all but stands still.
e2e_wait_go "$dir/audio2.raw"
settled=
shot race_start
for _ in $(seq 1 30); do
	sleep 1
	cp "$dir/race_start.png" "$dir/race_before.png"
	shot race_start
	difference "$dir/race_before.png" "$dir/race_start.png"
	if awk -v d="$diff" 'BEGIN { exit !(d < 0.04) }'; then
		settled=1
		break
	fi
done
[ -n "$settled" ] || fail "the view did not settle after the start (change $diff in a second)"
# The old key no longer drives the ship, the new one does: the view moves
# far more while the new key is held than while the old one is.
xdotool keydown --window "$window" x
sleep 3
xdotool keyup --window "$window" x
shot race_old_key
xdotool keydown --window "$window" q
sleep 3
xdotool keyup --window "$window" q
shot race_new_key
difference "$dir/race_start.png" "$dir/race_old_key.png"
old_moved=$diff
difference "$dir/race_old_key.png" "$dir/race_new_key.png"
new_moved=$diff
awk -v o="$old_moved" -v n="$new_moved" 'BEGIN { exit !(n > 0.1 && n > 2 * o) }' ||
	fail "the rebound key does not drive the ship alone (view change $old_moved with the old key, $new_moved with the new)"

e2e_close_window
[ "$rc" -eq 0 ] || fail "exit code $rc"
grep -q Abort "$dir/output.log" && fail "aborted"
echo "$e2e_label: ok (back on the title $back s after the attract race; music rms $rms_splash on the splash, $rms_attract in the attract race; view change $old_moved with the old thrust key, $new_moved with the new)"
