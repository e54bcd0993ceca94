#!/bin/bash
# Sets up a Debian 12 machine for Korvane, builds it and either starts the
# game or runs every test.
#   tools/korvane.sh play   install what is missing, build, write the data
#                           folder if there is none, start korvane-gles
#   tools/korvane.sh test   install what is missing, build, run every test
#                           (unit, display and end-to-end under Xvfb, the
#                           sanitizer build, the fuzz targets)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
JOBS=$(nproc)

PACKAGES="build-essential cmake ninja-build pkg-config
	libsdl2-dev libglew-dev libgl-dev libgl1-mesa-dri libx11-dev libimgui-dev
	libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
	xvfb xauth xdotool x11-utils imagemagick ffmpeg
	libfreetype-dev fonts-dejavu-core"

setup() {
	local missing=""
	for p in $PACKAGES; do
		if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
			missing="$missing $p"
		fi
	done
	if [ -n "$missing" ]; then
		echo "korvane: installing$missing"
		apt-get update
		DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
	fi
}

build() {
	cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build "$BUILD" -j "$JOBS"
}

data() {
	if [ ! -d "$BUILD/korvane" ]; then
		"$BUILD/korvane-mkdata" "$BUILD"
	fi
}

# -noreset: an X server left without clients resets itself, and a program
# that connects meanwhile finds no display (SDL then falls back to a driver
# without a window).
under_xvfb() {
	xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
}

# Files of the data folder below 2 MiB whose names end in .$1 (any case),
# each path on a line. Sizes are given in bytes: find rounds other units up,
# and "-size -2M" would keep only files of at most 1 MiB.
generated_files() {
	find "$BUILD/korvane" -type f -iname "*.$1" -size -$((2 << 20))c
}

# Starts a fuzz target's corpus with the generated files of its format.
seed_corpus() {
	local ext
	case "$1" in
	tim_*)
		# The target's first byte chooses the semi-transparent reading;
		# the picture follows it
		local n=0 file
		while IFS= read -r file; do
			{ printf "\\x0$((n % 2))"; cat "$file"; } >"$2/$n.tim"
			n=$((n + 1))
		done < <(generated_files tim)
		return 0
		;;
	cmp_*) ext=cmp ;;
	prm_*) ext=prm ;;
	vb_*) ext=vb ;;
	zea_*) ext=zea ;;
	wav_*) ext=wav ;;
	vdx_video_* | vdx_audio_*)
		# The decoders take elementary streams: copy one out of the movie
		local format=mp2
		[[ "$1" == vdx_video_* ]] && format=mpeg1video
		ffmpeg -v error -nostdin -i "$BUILD/korvane/intro.mpeg" -c copy -f $format "$2/intro.$format" || true
		return 0
		;;
	vdx_*)
		# The generated movies are larger than a seed should be: the first
		# quarter megabyte of each (a few seconds of both streams)
		local movie
		for movie in "$BUILD"/korvane/*.mpeg; do
			head -c 262144 "$movie" >"$2/$(basename "$movie")"
		done
		return 0
		;;
	track_*)
		# One input per circuit: the lengths of library.ttf, track.trv and
		# track.trf, those files, then track.trs
		local folder
		for folder in "$BUILD"/korvane/track*/ "$BUILD"/korvane/Levels-Korvane3051/*/; do
			[ -f "$folder/track.trs" ] || continue
			{
				local name size
				for name in library.ttf track.trv track.trf; do
					size=$(stat -c %s "$folder/$name")
					printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((size >> 24 & 255)) $((size >> 16 & 255)) $((size >> 8 & 255)) $((size & 255)))"
				done
				cat "$folder/library.ttf" "$folder/track.trv" "$folder/track.trf" "$folder/track.trs"
			} >"$2/$(basename "$folder").track"
		done
		return 0
		;;
	picture_*)
		cp "$BUILD"/Datas/*.png "$2"/ 2>/dev/null || true
		return 0
		;;
	save_*)
		# Records of the file's size and magic: one of zeros, one whose
		# every field is out of its range
		{ printf 'dsvk'; head -c 1328 /dev/zero; } >"$2/zeros.dat"
		{ printf 'dsvk'; head -c 1328 /dev/zero | tr '\0' '\377'; } >"$2/ones.dat"
		return 0
		;;
	wrapper_cfg_*)
		# Lines of the kinds the GL wrapper's preference file holds
		printf '%s\n' "# DUNMARCH library GUI OPTIONS" "" "# Select Bpp" "bpp 1" "# enable Fullscreen" \
			"fullscreen 0" "sound 44100" "soundbuffer -2" "LIBGL_ES 1" "LIBGL_USEVBO 3" "j1buttonx 2" \
			"  vsync   1  " >"$2/dunmarch.cfg"
		return 0
		;;
	*) return 0 ;;
	esac
	generated_files "$ext" | while IFS= read -r file; do
		cp --backup=numbered -t "$2" "$file"
	done
}

run_tests() {
	echo "== unit tests"
	under_xvfb ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" -LE e2e

	# The real programs, each script on an X server of its own; fewer side by
	# side than there are processors, as each program draws on several.
	echo "== end-to-end tests"
	local e2e_jobs=$(((JOBS + 1) / 2))
	[ "$e2e_jobs" -gt 6 ] && e2e_jobs=6
	under_xvfb ctest --test-dir "$BUILD" --output-on-failure -j "$e2e_jobs" -L e2e

	echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
	cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DKORVANE_SANITIZE=ON -DKORVANE_BENCH=OFF
	cmake --build "$ROOT/build-asan" -j "$JOBS"
	ASAN_OPTIONS=detect_leaks=0 under_xvfb \
		ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$JOBS" -L unit

	echo "== fuzz targets"
	cmake -S "$ROOT" -B "$ROOT/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_FUZZ=ON
	cmake --build "$ROOT/build-fuzz" -j "$JOBS"
	local fuzzer unseeded=""
	for fuzzer in "$ROOT"/build-fuzz/fuzz/*_fuzz; do
		[ -x "$fuzzer" ] || continue
		echo "-- $(basename "$fuzzer")"
		local corpus
		corpus=$(mktemp -d)
		seed_corpus "$(basename "$fuzzer")" "$corpus"
		# A target that starts from nothing finds little in its time
		if [ -z "$(find "$corpus" -type f -size +0c -print -quit)" ]; then
			echo "korvane: no seeds for $(basename "$fuzzer")"
			unseeded="$unseeded $(basename "$fuzzer")"
			rm -rf "$corpus"
			continue
		fi
		echo "$(find "$corpus" -type f | wc -l) seeds"
		# Whole streams take long to decode: inputs of a few pictures or
		# frames (the seeds' first 16 KiB) let the stream decoders run many
		# more times (the music's about a hundred times as often as on its
		# whole files)
		local options="-max_total_time=15 -rss_limit_mb=4096 -print_final_stats=0"
		case "$(basename "$fuzzer")" in
		vdx_video_* | vdx_audio_* | zea_*) options="$options -max_len=16384" ;;
		esac
		# shellcheck disable=SC2086
		ASAN_OPTIONS=detect_leaks=0 "$fuzzer" $options "$corpus" 2>&1 | tail -3
		rm -rf "$corpus"
	done
	if [ -n "$unseeded" ]; then
		echo "korvane: fuzz targets without seeds:$unseeded"
		return 1
	fi
}

case "${1:-}" in
play)
	setup
	build
	data
	cd "$BUILD"
	if [ -n "${DISPLAY:-}" ]; then
		./korvane-gles
	else
		echo "korvane: no display; running the game under Xvfb"
		under_xvfb ./korvane-gles
	fi
	;;
test)
	setup
	build
	data
	run_tests
	;;
*)
	echo "usage: $0 play|test" >&2
	exit 2
	;;
esac
