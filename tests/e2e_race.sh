#!/bin/bash
# A single race in the real program under Xvfb, driven by key presses: set
# up from the main menu on the second circuit (a short one in its place),
# flown to its end (thrust held, steered by e2e_pilot, which watches the
# road on the screen and sees the race-end page come up), the hall of fame
# with a name typed in, the records in the save file; then the restart
# page, and the pause page's restart and quit, which lead back into the
# race and to the main menu. Screenshots of each
# page go to <build dir>/artefacts/.
# Usage: e2e_race.sh <program> <build dir>
set -u

program=$1
build=$2
name=$(basename "$program")
e2e_label="e2e race $name"
. "$(dirname "$0")/e2e_common.sh"

shots="$build/artefacts"
mkdir -p "$shots"
pilot=
reader=
race_cleanup() {
	[ -n "$pilot" ] && kill "$pilot" 2>/dev/null
	[ -n "$reader" ] && kill "$reader" 2>/dev/null
	e2e_cleanup
}
trap race_cleanup EXIT

cp "$program" "$dir/" || fail "cannot copy the program"
e2e_make_data "$dir" || fail "korvane-mkdata failed"
# The flow is what is tested, not the pilot: the second circuit is replaced
# by a short one of few and wide bends in its look, which a pilot that only
# watches the screen flies to its end in a few minutes.
"$build/tests/e2e_circuit" "$dir" korvane/track04/ 260 || fail "e2e_circuit failed"
# The game's defaults, but for the second circuit's slow race records, which
# any finished race beats: its hall of fame's slowest time 15 minutes and
# its lap record 5. The stock ones would ask a newcomer's pace of the pilot.
"$build/tests/e2e_save" "$dir/$save" 0 1 900 300 || fail "e2e_save failed"

(cd / && SDL_AUDIODRIVER=dummy exec "$dir/$name" >"$dir/output.log" 2>&1) &
pid=$!
e2e_wait_window


# Bytes of the save file as text: u8 for single bytes, the four-byte
# big-endian float as a number.
save_bytes() {
	od -An -v -tu1 -j"$1" -N"$2" "$dir/$save" 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}
save_float() {
	od -An -v -tx1 -j"$1" -N4 "$dir/$save" 2>/dev/null | tr -d ' \n' |
		python3 -c 'import struct, sys; print("%.3f" % struct.unpack(">f", bytes.fromhex(sys.stdin.read()))[0])'
}
# Waits up to 10 s for bytes of the save file to read as given.
wait_save_bytes() {
	for _ in $(seq 1 100); do
		[ "$(save_bytes "$1" "$2")" = "$3" ] && return 0
		sleep 0.1
	done
	return 1
}
# The records of the slower class, second circuit, race tab.
block=$((100 + ((0 * 7 + 1) * 2 + 1) * 44))
lap_record_at=$((block + 40))

press() {
	xdotool key --window "$window" "$1"
	sleep "${2:-0.5}"
}
shot() {
	import -window "$window" "$shots/e2e_race_$1.png" || fail "screenshot $1 failed"
}
# Sets $diff to the normalised root-mean-square difference of two
# screenshots.
difference() {
	diff=$(e2e_rmse "$shots/e2e_race_$1.png" "$shots/e2e_race_$2.png") || fail "$diff"
}
# Sets $cells to the share of the view that changed between two
# screenshots: the whole view moves while the race runs (the start's camera
# sweep, the ship's hover), and only a few spots while it is paused.
changed() {
	cells=$(e2e_changed_cells "$shots/e2e_race_$1.png" "$shots/e2e_race_$2.png") || fail "$cells"
}
moving() {
	changed "$1" "$2"
	less_than 0.25 "$cells"
}
less_than() {
	e2e_is_number "$1" && e2e_is_number "$2" || fail "not numbers to compare: '$1', '$2'"
	awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'
}
# Sets $pixels to the number of pixels for which the fx expression $3 holds
# in a box of the middle of screenshot $1, from $2 % of its height down.
page_pixels() {
	local w h
	read -r w h < <(identify -format '%w %h' "$shots/e2e_race_$1.png")
	pixels=$(e2e_measure "$shots/e2e_race_$1.png" -crop "$((w * 30 / 100))x$((h * 14 / 100))+$((w * 35 / 100))+$((h * $2 / 100))" +repage \
		-channel R -fx "$3" -separate -format '%[fx:mean*w*h]' info:) || fail "$pixels"
}
alive() {
	kill -0 "$pid" 2>/dev/null || fail "the program ended"
}

# Out of full screen, so that the picture fills the window.
wait_save_bytes 22 1 "1" || fail "the launcher's full screen is not in the save file"
xdotool key --window "$window" alt+Return
wait_save_bytes 22 1 "0" || fail "Alt+Return did not leave full screen"
# Past the intro and the edition-logo splash to the title, left with PRESS
# ENTER.
e2e_to_title
press Return
e2e_wait_page_title
alive
shot main_menu

# START GAME, the first levels, the slower class, SINGLE RACE, the first
# team and pilot, the second circuit.
for key in Return Return Return Down Return Return Return Down Return; do
	press "$key" 0.6
done
initial_lap_record=$(save_float "$lap_record_at")
[ "$initial_lap_record" = "300.000" ] || fail "the lap record read from the save is $initial_lap_record s, not 300"
sleep 1
alive
shot start

# The pilot says which keys to hold besides thrust (the steering keys Left
# and Right, the air brakes c and v, or none) each time that changes, and
# "over" when it sees the race-end page. The keys follow its latest word,
# one xdotool call per change, however far behind its words the calls fall.
xdotool keydown --window "$window" x
mkfifo "$dir/keys"
"$build/tests/e2e_pilot" "$window" >"$dir/keys" &
pilot=$!
steer() {
	local held=() want next rest up down k
	while read -r want; do
		# A read that times out mid-line keeps what it read: the rest of
		# the line follows at once.
		while :; do
			read -r -t 0.001 next
			case $? in
				0) want=$next ;;
				1) break ;;
				*) [ -n "$next" ] && read -r rest && want=$next$rest; break ;;
			esac
		done
		[ "$want" = over ] && { touch "$dir/over"; break; }
		[ "$want" = none ] && want=
		up=() down=()
		for k in "${held[@]}"; do
			[[ " $want " == *" $k "* ]] || up+=("$k")
		done
		for k in $want; do
			[[ " ${held[*]} " == *" $k "* ]] || down+=("$k")
		done
		[ ${#up[@]} -gt 0 ] && xdotool keyup --delay 0 --window "$window" "${up[@]}"
		[ ${#down[@]} -gt 0 ] && xdotool keydown --delay 0 --window "$window" "${down[@]}"
		read -r -a held <<<"$want"
	done
}
steer <"$dir/keys" &
reader=$!

# The race is over when the pilot sees its end page.
start=$(date +%s)
midway=
while [ ! -f "$dir/over" ]; do
	alive
	kill -0 "$reader" 2>/dev/null || fail "the pilot stopped"
	elapsed=$(($(date +%s) - start))
	[ "$elapsed" -lt 480 ] || { shot stuck; fail "the race did not end within 480 s"; }
	if [ -z "$midway" ] && [ "$elapsed" -ge 30 ]; then
		shot racing
		midway=1
	fi
	sleep 0.2
done
race_seconds=$(($(date +%s) - start))
wait "$pilot" 2>/dev/null
pilot=
wait "$reader" 2>/dev/null
reader=
xdotool keyup --window "$window" x Left Right c v
shot race_end
# The end page's title (CONGRATULATIONS or FAILED TO QUALIFY) in the
# highlight colour, over the dimmed race.
page_pixels race_end 19 '(r > 0.75 && g > 0.55 && g < 0.9 && b < 0.3) ? 1 : 0'
less_than 400 "$pixels" || fail "no race-end page title ($pixels pixels of its colour)"

# The race-end page leads to the hall of fame: a new highscore.
press x 1
shot hall_of_fame
# "ACE": A under the cursor, then two up to C and two more to E; with three
# letters the cursor stands on the end choice.
press x
press Up
press Up
press x
press Up
press Up
press x
shot hall_of_fame_name
press x 1
wait_save_bytes 94 4 "65 67 69 0" || fail "last name in the save is $(save_bytes 94 4), not ACE"
wait_save_bytes "$block" 4 "65 67 69 0" || fail "first record's name is $(save_bytes "$block" 4), not ACE"
record_time=$(save_float $((block + 4)))
awk -v t="$record_time" -v s="$race_seconds" 'BEGIN { exit !(t > 20 && t < s + 5) }' ||
	fail "first record's time $record_time s after a race of $race_seconds s"
# The race's best lap beat the slow lap record and took its place: no
# slower than the three laps' mean.
new_lap_record=$(save_float "$lap_record_at")
awk -v l="$new_lap_record" -v t="$record_time" 'BEGIN { exit !(l > 10 && l < 300 && l <= t / 3 + 0.05) }' ||
	fail "the lap record is $new_lap_record s after a race of $record_time s (the save's was 300 s)"
shot restart_race

# The pause page's words: its title in the highlight colour and its four
# choices in white (one blinks between the two), over the dimmed race, in
# which neither colour is left.
paused_page() {
	local title choices
	page_pixels "$1" 37 '(r > 0.75 && g > 0.55 && g < 0.9 && b < 0.3) ? 1 : 0'
	title=$pixels
	page_pixels "$1" 44 '(r > 0.85 && g > 0.85 && b > 0.85) ? 1 : 0'
	choices=$pixels
	less_than 800 "$title" && less_than 400 "$choices" ||
		fail "no pause page words in $1 ($title pixels of its title's colour, $choices white)"
}

# The restart page opens on QUIT: left to RESTART. The race starts again,
# and only a running race can be paused: the pause page holds the picture
# still (but for the blinking choice) where the race moves on.
press Left
press x 1
shot restarted
sleep 0.5
shot restarted_later
moving "restarted" "restarted_later" || fail "the race did not start again ($cells of the view changed)"
press Return 1
shot pause
sleep 2
shot pause_later
paused_page "pause"
paused_page "pause_later"
# What the pause leaves moving (the rescue droid's engine lamps over the
# ship, the blinking choice) touches a few cells of the view.
changed "pause" "pause_later"
less_than "$cells" 0.1 || fail "no pause page over the restarted race: $cells of the view changed in 2 s"

# RESTART on the pause page, then YES: the race again, unpaused.
press Down
press x
shot pause_confirm_restart
press Left
press x 1
shot pause_restarted
sleep 0.5
shot pause_restarted_later
moving "pause_restarted" "pause_restarted_later" ||
	fail "the race did not start again from the pause page ($cells of the view changed)"

# QUIT on the pause page, then YES: the main menu.
press Return 1
press Down
press Down
press x
shot pause_confirm_quit
press Left
press x 2
shot quit
difference quit main_menu
to_menu=$diff
difference quit pause_restarted_later
to_race=$diff
less_than "$to_menu" "$to_race" || fail "quit did not lead to the main menu (off it by $to_menu, off the race by $to_race)"

alive
e2e_close_window
[ "$rc" -eq 0 ] || fail "exit code $rc"
grep -q Abort "$dir/output.log" && fail "aborted"
[ "$(save_bytes "$block" 4)" = "65 67 69 0" ] || fail "the record is gone from the save file at the end"
echo "e2e race $name: ok (race $race_seconds s, lap record $initial_lap_record -> $new_lap_record, record ACE $record_time s)"
