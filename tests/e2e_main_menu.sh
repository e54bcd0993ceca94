#!/bin/bash
# The real program under Xvfb, driven by key presses: past the intro to the
# main menu, through every race set-up page of one circuit set to the
# circuit page, back through each page with the back key to the first one,
# forward again and into a race of the chosen type. Each page's screenshot
# goes to <build>/artefacts/main_menu_<set>_<type>_<page>.png; the pages
# met on the way back are recognised by their title band.
# Usage: e2e_main_menu.sh <program> <build dir> 1995|3051 single|trial
set -u

program=$1
build=$2
set_name=$3
race=$4
name=$(basename "$program")

e2e_label="e2e main menu $name $set_name $race"
. "$(dirname "$0")/e2e_common.sh"

artefacts="$build/artefacts"
mkdir -p "$artefacts"
prefix="$artefacts/main_menu_${set_name}_${race}"

cp "$program" "$dir/" || fail "cannot copy the program"
e2e_make_data "$dir" || fail "korvane-mkdata failed"

start() {
	(cd "$dir" && SDL_AUDIODRIVER=dummy exec "./$name" >"$dir/output.log" 2>&1) &
	pid=$!
	e2e_wait_window
}

# A first run writes the save; with its faster-class and bonus-circuit
# words (offsets 68 and 72) set to 0, both are locked in the second.
start
for _ in $(seq 1 100); do
	[ -f "$dir/$save" ] && break
	sleep 0.05
done
[ -f "$dir/$save" ] || fail "no save file after the first frame"
e2e_close_window
[ "$rc" -eq 0 ] || fail "exit code $rc of the first run"
printf '\0\0\0\0\0\0\0\0' | dd of="$dir/$save" bs=1 seek=68 conv=notrunc status=none || fail "cannot edit the save"
start

alive() {
	kill -0 "$pid" 2>/dev/null || fail "the program ended"
	grep -q Abort "$dir/output.log" && fail "aborted"
	return 0
}

# The window's picture, and its title band as a mask in $1.
band() {
	import -window "$window" "$dir/screen.png" || fail "screenshot failed"
	e2e_title_band "$dir/screen.png" "$1"
}

# Waits until a title stands in the title band; with "new", one that
# differs from the title of the page last seen, which the key pressed
# leaves.
wait_title() {
	local d
	for _ in $(seq 1 100); do
		alive
		band "$dir/band.png"
		if e2e_has_title; then
			[ "${1:-}" = new ] || return 0
			d=$(e2e_differing_pixels "$dir/band.png" "$dir/band_last.png") || fail "$d"
			awk -v d="$d" 'BEGIN { exit !(d >= 300) }' && return 0
		fi
		sleep 0.2
	done
	[ "${1:-}" = new ] && fail "no new page title on the screen"
	fail "no page title on the screen"
}

key() {
	alive
	xdotool key --window "$window" "$1"
	sleep 0.3
}

# Record mode saves the page on the screen as the named page (its
# screenshot and its title band); expect mode checks that the title band
# on the screen is the named page's. With "new", the page is one that the
# key pressed leads to from another.
mode=record
page() {
	wait_title "${2:-}"
	cp "$dir/band.png" "$dir/band_last.png"
	if [ "$mode" = record ]; then
		cp "$dir/screen.png" "${prefix}_$1.png"
		cp "$dir/band.png" "$dir/band_$1.png"
		return 0
	fi
	diff=$(e2e_differing_pixels "$dir/band.png" "$dir/band_$1.png") || fail "$diff"
	awk -v d="$diff" 'BEGIN { exit !(d < 300) }' || fail "expected the $1 page, title band differs by $diff pixels"
}
expect_page() {
	local m=$mode
	mode=expect
	page "$@"
	mode=$m
}

# From the first page through every set-up page to the circuit page,
# choosing the set, the slower class, the race type, the second team, its
# first pilot and the second circuit.
forward() {
	key Return
	page levels new
	if [ "$set_name" = "3051" ]; then
		key Down
	fi
	key Return
	page class new
	# The faster class is locked in this save: choosing it stays here.
	key Down
	page class_locked
	key Return
	expect_page class_locked
	key Up
	key Return
	page race_type new
	key Down
	if [ "$race" = "trial" ]; then
		key Down
	fi
	page race_type_chosen
	key Return
	page team new
	key Down
	page team_second
	key Return
	page pilot new
	key Return
	page circuit new
	key Down
	page circuit_second
}

# Past the intro and the edition-logo splash to the title, left with PRESS
# ENTER.
e2e_to_title
key Return
page start

forward

# Back through every page to the first.
for p in pilot team race_type class levels start; do
	key BackSpace
	expect_page "$p" new
done
# Back on the first page stays there.
key BackSpace
expect_page start

# The same choices again, and into the race.
mode=expect
forward
key Return

# The race: the menu leaves the screen (once the race is loaded) and the
# program runs on.
left=
for _ in $(seq 1 100); do
	alive
	band "$dir/band.png"
	if ! e2e_has_title; then
		left=1
		break
	fi
	sleep 0.2
done
[ -n "$left" ] || fail "a menu page is still on the screen"
cp "$dir/screen.png" "${prefix}_race.png"
sleep 1
alive

e2e_close_window
[ "$rc" -eq 0 ] || fail "exit code $rc"
grep -q Abort "$dir/output.log" && fail "aborted"
echo "$e2e_label: ok"
