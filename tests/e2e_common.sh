# Shared by the end-to-end scripts, which source it after setting $name (the
# program's file name) and $e2e_label (how their failures begin).
# Sets $save, the program's save file name, and makes $dir, a fresh
# directory for a copy of the program, removed with the program (if still
# running) when the script ends.

# The program's save file, by its flavour.
case "$name" in
	korvane-gles*) save=save_egl.dat ;;
	korvane-minigl*) save=save_minigl.dat ;;
	*) echo "$e2e_label: unknown program $name"; exit 1 ;;
esac

# Each script runs on an X server of its own, so that end-to-end runs can
# go side by side: the script starts one and runs itself again on it.
if [ -z "${E2E_OWN_DISPLAY:-}" ]; then
	e2e_display_file=$(mktemp)
	Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$e2e_display_file" >/dev/null 2>&1 &
	e2e_xvfb=$!
	for _ in $(seq 1 200); do
		[ -s "$e2e_display_file" ] && break
		sleep 0.05
	done
	[ -s "$e2e_display_file" ] || { echo "$e2e_label: Xvfb did not start"; exit 1; }
	# A script that rewrites its arguments keeps the given ones in e2e_args.
	if [ -n "${e2e_args+set}" ]; then
		set -- "${e2e_args[@]}"
	fi
	E2E_OWN_DISPLAY=1 DISPLAY=":$(cat "$e2e_display_file")" bash "$0" "$@"
	e2e_rc=$?
	kill "$e2e_xvfb" 2>/dev/null
	wait "$e2e_xvfb" 2>/dev/null
	rm -f "$e2e_display_file"
	exit $e2e_rc
fi

dir=$(mktemp -d)
# The gles programs keep their GL wrapper preferences there.
export XDG_CONFIG_HOME="$dir/config"
# SDL would fall back to its offscreen driver, without a window, when the
# X server cannot be reached.
export SDL_VIDEODRIVER=x11
pid=
e2e_cleanup() {
	if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
		kill -9 "$pid" 2>/dev/null
	fi
	rm -rf "$dir"
}
trap e2e_cleanup EXIT

fail() {
	echo "$e2e_label: $*"
	echo "--- program output"
	cat "$dir/output.log" 2>/dev/null
	exit 1
}

# Writes the generated data folder into $1: made once per build of the
# generator, under a lock, and copied for each run.
e2e_make_data() {
	local mkdata="$build/korvane-mkdata"
	local cache
	cache="/tmp/korvane-e2e-data-$(stat -c '%Y-%s-%i' "$mkdata")" || return 1
	(
		flock 9
		if [ ! -f "$cache/.done" ]; then
			rm -rf "$cache"
			mkdir -p "$cache" && "$mkdata" "$cache" >/dev/null 2>&1 && touch "$cache/.done"
		fi
	) 9>/tmp/korvane-e2e-data.lock || return 1
	[ -f "$cache/.done" ] && cp -r "$cache"/* "$1"/
}

# Sets $launcher to the program's launcher window once it is there and
# drawn.
e2e_wait_launcher() {
	launcher=
	for _ in $(seq 1 200); do
		launcher=$(xdotool search --all --onlyvisible --pid "$pid" --name "^Prefs for korvaneRE" 2>/dev/null | head -n 1)
		[ -n "$launcher" ] && break
		kill -0 "$pid" 2>/dev/null || break
		sleep 0.1
	done
	[ -n "$launcher" ] || fail "no launcher window appeared"
	# Keys reach it once it has drawn its first frame.
	local out m=
	for _ in $(seq 1 100); do
		if out=$("$build/tests/x11_look" "$launcher" 2>/dev/null); then
			m=${out%% *}
			awk -v m="$m" 'BEGIN { exit !(m > 0.05) }' && return 0
		fi
		kill -0 "$pid" 2>/dev/null || break
		sleep 0.1
	done
	fail "the launcher window stays blank (mean $m)"
}

# Presses keys in the launcher window, given focus first. The launcher may
# be gone before the last key is released: xdotool then gives up and leaves
# the rest held down on the server, so they are released here.
e2e_launcher_key() {
	xdotool windowfocus "$launcher" key --delay 60 "$@" 2>/dev/null
	xdotool keyup $(echo "$*" | tr '+' ' ') 2>/dev/null
	return 0
}

# Starts the game from its launcher with the built-in choices ("_Play Game"
# through its shortcut, Alt+P).
e2e_launcher_play() {
	e2e_wait_launcher
	e2e_launcher_key alt+p
}

# Sets $window to the program's game window once it is there, after
# playing through the launcher unless $e2e_launcher_done is set. Polled
# rather than --sync: a search fails outright when some other program's
# window goes away while it looks.
e2e_wait_window() {
	if [ -z "${e2e_launcher_done:-}" ]; then
		e2e_launcher_play
	fi
	window=
	for _ in $(seq 1 200); do
		window=$(xdotool search --all --pid "$pid" --name "^korvaneR Enhanced" 2>/dev/null | head -n 1)
		[ -n "$window" ] && break
		kill -0 "$pid" 2>/dev/null || break
		sleep 0.1
	done
	if [ -z "$window" ]; then
		if kill -0 "$pid" 2>/dev/null && command -v gdb >/dev/null; then
			# Where the program is stuck, for the failure report.
			gdb -batch -p "$pid" -ex "thread apply all bt" >>"$dir/output.log" 2>&1
		fi
		fail "no window appeared"
	fi
}

# Waits up to 10 s for the program to end and sets $rc to its exit code;
# fails, saying it is still running $1, when it does not.
e2e_wait_exit() {
	for _ in $(seq 1 200); do
		kill -0 "$pid" 2>/dev/null || break
		sleep 0.05
	done
	kill -0 "$pid" 2>/dev/null && fail "still running 10 s $1"
	wait "$pid"
	rc=$?
	pid=
}

# Closes the window through the window system and sets $rc to the
# program's exit code.
e2e_close_window() {
	"$build/tests/x11_close" "$window" || fail "x11_close failed"
	e2e_wait_exit "after its window was closed"
}

# Prints what a convert command ($@) printed when that is a number;
# otherwise prints it with what failed, with status 1.
e2e_measure() {
	local out
	out=$(convert "$@" 2>&1)
	e2e_is_number "$out" || { echo "no measure of $1: $out"; return 1; }
	echo "$out"
}

# A menu picture's title band: the middle half of its top eleventh, where
# every menu page writes its title in the highlight colour and where the
# race's HUD, in its corners, does not reach; written to $2 as a mask of
# the pixels of that colour, so that models passing through the band do
# not count. $title_pixels is set to their number.
e2e_title_band() {
	convert "$1" -gravity North -crop 50%x9%+0+0 +repage -channel R \
		-fx '(r > 0.75 && g > 0.55 && g < 0.9 && b < 0.3) ? 1 : 0' -separate "$2" || fail "no title band of $1"
	title_pixels=$(e2e_measure "$2" -format '%[fx:mean*w*h]' info:) || fail "$title_pixels"
}

# Whether a page title stands in the title band ($title_pixels of the last
# band looked at).
e2e_has_title() {
	awk -v n="$title_pixels" 'BEGIN { exit !(n > 200) }'
}

# Waits for a menu page with a title in the window; its picture is left in
# $dir/page.png.
e2e_wait_page_title() {
	for _ in $(seq 1 100); do
		kill -0 "$pid" 2>/dev/null || fail "the program ended"
		import -window "$window" "$dir/page.png" || fail "screenshot failed"
		e2e_title_band "$dir/page.png" "$dir/page_band.png"
		e2e_has_title && return 0
		sleep 0.2
	done
	fail "no menu page title on the screen"
}

# Looks at window $1 (an id, or "root") in one quick read: sets $look_mean
# to its mean brightness (0..1) and $look_highlight to the share of its
# pixels in the highlight colour.
e2e_look() {
	local out
	out=$("$build/tests/x11_look" "$1" 2>&1) || fail "cannot look at window $1: $out"
	read -r look_mean look_highlight <<<"$out"
	e2e_is_number "$look_mean" && e2e_is_number "$look_highlight" || fail "x11_look printed '$out'"
}

# Whether $1 is a plain decimal number (as ImageMagick prints them).
e2e_is_number() {
	[[ "$1" =~ ^[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?$ ]]
}

# The normalised root-mean-square difference of two pictures, 0..1. The
# compare tool prints it in brackets after the absolute one; anything else
# (an error message) is printed instead, with status 1.
e2e_rmse() {
	local out n
	out=$(compare -metric RMSE "$1" "$2" null: 2>&1)
	n=$(printf '%s\n' "$out" | sed -n 's/^[0-9.eE+-]* (\([0-9.eE+-]*\))$/\1/p')
	e2e_is_number "$n" || { echo "no difference of $1 and $2: $out"; return 1; }
	echo "$n"
}

# The number of pixels that differ between two pictures (further compare
# options may follow). Some versions of the tool print the normalised share
# in brackets after it; an error message is printed instead, with status 1.
e2e_differing_pixels() {
	local a=$1 b=$2 out n
	shift 2
	out=$(compare -metric AE "$@" "$a" "$b" null: 2>&1)
	n=$(printf '%s\n' "$out" | sed -n 's/^\([0-9.eE+-]*\)\( (.*)\)\?$/\1/p')
	e2e_is_number "$n" || { echo "no pixel count of $a against $b: $out"; return 1; }
	awk -v n="$n" 'BEGIN { printf "%d\n", n }'
}

# The share of the cells of a 32 x 18 grid over two same-sized pictures in
# which some pixel differs by more than a little in brightness. A few
# small things that blink or pulse on a still picture touch a few cells; a
# moving view touches most of them.
e2e_changed_cells() {
	e2e_measure "$1" "$2" -compose difference -composite -colorspace Gray -threshold 6% \
		-scale 32x18! -threshold 0 -format '%[fx:mean]' info:
}

# From the start of the game (its $window up) to the splash: select ends
# the intro, pressed until the dark edition-logo splash, gold on black, is
# on the screen. Sets $t_splash (date +%s.%N) to when the splash was seen;
# the splash's picture is left in $dir/splash.png.
e2e_to_splash() {
	local m= h= until
	t_splash=
	until=$(($(date +%s) + 30))
	while [ -z "$t_splash" ]; do
		kill -0 "$pid" 2>/dev/null || fail "the program ended before the splash"
		[ "$(date +%s)" -lt "$until" ] || fail "no splash within 30 s (mean $m, highlight share $h)"
		xdotool key --window "$window" x 2>/dev/null
		sleep 0.2
		e2e_look "$window"
		m=$look_mean
		h=$look_highlight
		awk -v m="$m" -v h="$h" 'BEGIN { exit !(m < 0.1 && h > 0.012) }' && t_splash=$(date +%s.%N)
	done
	import -window "$window" "$dir/splash.png" || fail "screenshot failed"
}

# Waits for the title after the splash, which leaves by itself after its
# 17 s of game time, however long that takes here. Sets $title_after to the
# seconds from $t_splash to the title; its picture is left in $dir/title.png.
e2e_wait_title() {
	local until
	until=$(($(date +%s) + 90))
	while :; do
		kill -0 "$pid" 2>/dev/null || fail "the program ended on the splash"
		[ "$(date +%s)" -lt "$until" ] || fail "the splash did not end within 90 s"
		sleep 0.2
		e2e_look "$window"
		awk -v m="$look_mean" 'BEGIN { exit !(m > 0.1) }' && break
	done
	title_after=$(awk -v s="$t_splash" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }')
	import -window "$window" "$dir/title.png" || fail "screenshot failed"
}

# From the start of the game to its title.
e2e_to_title() {
	e2e_to_splash
	e2e_wait_title
}

# Root mean square of the float samples SDL's disk audio driver wrote to $1.
# With $2, only the first $2 bytes count; with $3, the first $3 of them do
# not.
e2e_audio_rms() {
	head -c "${2:-$(stat -c %s "$1")}" "$1" | tail -c +$((${3:-0} + 1)) | od -An -v -tf4 |
		awk '{ for (i = 1; i <= NF; i++) { s += $i * $i; n++ } } END { print (n ? sqrt(s / n) : 0) }'
}

# Whether the WAV effect $2 (from either of its two folders) is in what
# the audio device wrote to file $1, at the WAV engine's volume for the
# default sound-effect volume 0.6: trunc(0.6 x 40) = 24 of 64. What was
# found is left in $dir/found.txt.
e2e_heard() {
	"$build/tests/effect_find" "$1" 0.375 \
		"$dir/korvane/tazmornSFX/$2.WAV" "$dir/korvane/tazmornSFXECHO/$2.WAV" >"$dir/found.txt" ||
		fail "effect_find failed"
	awk '{ n += $2 } END { exit !(n > 0) }' "$dir/found.txt"
}

# Waits up to 60 s for the start countdown's go to be heard in file $1 (the
# race is loaded and its lights have run).
e2e_wait_go() {
	for _ in $(seq 1 120); do
		kill -0 "$pid" 2>/dev/null || fail "the program ended"
		e2e_heard "$1" COUNTGO && return 0
		sleep 0.5
	done
	fail "no countdown go heard: $(cat "$dir/found.txt")"
}

# Seconds since $start (a date +%s.%N).
e2e_elapsed() {
	awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN { print n - s }'
}

# Waits for the movie's picture (bright: the test movies' colour bars, or
# the plain texture of one without a picture) to fill the screen within $1
# seconds of $start; $playing is the last mean brightness seen.
e2e_wait_picture() {
	local until
	until=$(awk -v e="$(e2e_elapsed)" -v w="$1" 'BEGIN { print e + w }')
	while :; do
		e2e_look root
		playing=$look_mean
		if awk -v m="$playing" 'BEGIN { exit !(m > 0.15) }'; then
			import -window root "$dir/playing.png" || fail "screenshot failed"
			return 0
		fi
		awk -v e="$(e2e_elapsed)" -v u="$until" 'BEGIN { exit !(e > u) }' && return 1
		kill -0 "$pid" 2>/dev/null || fail "the program ended"
		sleep 0.1
	done
}

# Waits for the screen to turn dark within $1 seconds (black, or the dark
# edition-logo splash that follows the intro); $after is the last mean
# brightness seen. With $2, the size of that file (the audio device's
# output) when the screen was last seen bright is left in $bright_bytes.
e2e_wait_black() {
	local until size
	until=$(awk -v e="$(e2e_elapsed)" -v w="$1" 'BEGIN { print e + w }')
	while :; do
		[ -n "${2:-}" ] && size=$(stat -c %s "$2" 2>/dev/null || echo 0)
		e2e_look root
		after=$look_mean
		awk -v m="$after" 'BEGIN { exit !(m < 0.06) }' && return 0
		[ -n "${2:-}" ] && awk -v m="$after" 'BEGIN { exit !(m > 0.15) }' && bright_bytes=$size
		awk -v e="$(e2e_elapsed)" -v u="$until" 'BEGIN { exit !(e > u) }' && return 1
		kill -0 "$pid" 2>/dev/null || fail "the program ended"
		sleep 0.1
	done
}
