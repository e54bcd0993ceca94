# Shared by the end-to-end scripts, which source it after setting $name (the
# program's file name) and $e2e_label (how their failures begin).
# Makes $dir, a fresh directory for a copy of the program, removed with the
# program (if still running) when the script ends.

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

# Sets $window to the program's window once it is there. Polled rather than
# --sync: a search fails outright when some other program's window goes
# away while it looks.
e2e_wait_window() {
	window=
	for _ in $(seq 1 200); do
		window=$(xdotool search --all --pid "$pid" --name korvaneR 2>/dev/null | head -n 1)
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

# Closes the window through the window system and sets $rc to the
# program's exit code.
e2e_close_window() {
	"$build/tests/x11_close" "$window" || fail "x11_close failed"
	for _ in $(seq 1 200); do
		kill -0 "$pid" 2>/dev/null || break
		sleep 0.05
	done
	kill -0 "$pid" 2>/dev/null && fail "still running 10 s after its window was closed"
	wait "$pid"
	rc=$?
	pid=
}

# Mean brightness of the screen, 0 (black) to 1; the screenshot goes to $1.
e2e_screen_mean() {
	import -window root "$1" || fail "screenshot failed"
	convert "$1" -colorspace Gray -format '%[fx:mean]' info:
}

# Root mean square of the float samples SDL's disk audio driver wrote to $1.
e2e_audio_rms() {
	od -An -v -tf4 "$1" | awk '{ for (i = 1; i <= NF; i++) { s += $i * $i; n++ } } END { print (n ? sqrt(s / n) : 0) }'
}

# Seconds since $start (a date +%s.%N).
e2e_elapsed() {
	awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN { print n - s }'
}

# Waits for the screen to turn dark within $1 seconds (black, or the dark
# edition-logo splash that follows the intro); $after is the last mean
# brightness seen.
e2e_wait_black() {
	local until
	until=$(awk -v e="$(e2e_elapsed)" -v w="$1" 'BEGIN { print e + w }')
	while :; do
		after=$(e2e_screen_mean "$dir/after.png")
		awk -v m="$after" 'BEGIN { exit !(m < 0.06) }' && return 0
		awk -v e="$(e2e_elapsed)" -v u="$until" 'BEGIN { exit !(e > u) }' && return 1
		sleep 0.1
	done
}
