#!/bin/bash
# The real program plays the generated intro movie under Xvfb: its picture
# is on the screen, its sound reaches the audio device (SDL's disk driver
# writes what the device plays to a file), and it hands over to the next
# scene when the movie ends or when select is pressed.
# Usage: e2e_intro.sh <program> <build dir> end|select <screenshot file>
set -u

program=$1
build=$2
mode=$3
shot=$4
name=$(basename "$program")

e2e_label="e2e intro $name $mode"
. "$(dirname "$0")/e2e_common.sh"

cp "$program" "$dir/" || fail "cannot copy the program"
e2e_make_data "$dir" || fail "korvane-mkdata failed"
[ -f "$dir/korvane/intro.mpeg" ] || fail "no generated intro movie"
movie_seconds=3
if [ "$mode" = "select" ]; then
	# A longer movie of the same kind, so that only select can end it soon.
	movie_seconds=20
	ffmpeg -v error -y -nostdin -f lavfi -i testsrc2=size=160x120:rate=25 \
		-f lavfi -i 'aevalsrc=0.4*sin(440*2*PI*t)|0.4*sin(660*2*PI*t):s=44100' -t $movie_seconds -threads 1 \
		-c:v mpeg1video -b:v 400k -maxrate 400k -bufsize 320k -g 12 -bf 2 \
		-c:a mp2 -b:a 192k -ar 44100 -ac 2 -f mpeg "$dir/korvane/intro.mpeg" || fail "ffmpeg failed"
fi

# The movie is opened relative to the current directory.
(cd "$dir" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw" exec "./$name" >"$dir/output.log" 2>&1) &
pid=$!
start=$(date +%s.%N)

e2e_wait_window

# The movie's colour bars fill its picture once it plays.
e2e_wait_picture 30 || fail "no movie picture on the screen (mean $playing)"
cp "$dir/playing.png" "$shot"

# The dark edition-logo splash follows the movie's bright picture.
if [ "$mode" = "select" ]; then
	xdotool key --window "$window" x
	e2e_wait_black 10 || fail "select did not end the movie (mean $after)"
	ended=$(e2e_elapsed)
	awk -v e="$ended" -v m=$movie_seconds 'BEGIN { exit !(e < m - 5) }' || fail "the movie ended after $ended s, not at select"
else
	# The movie's clock is the game's, which runs slow when frames are.
	e2e_wait_black 60 || fail "the movie is still on the screen (mean $after)"
	ended=$(e2e_elapsed)
	awk -v e="$ended" -v m=$movie_seconds 'BEGIN { exit !(e > m - 0.2) }' || fail "the movie ended after $ended s, before its $movie_seconds s"
fi

e2e_close_window
[ "$rc" -eq 0 ] || fail "exit code $rc"
grep -q Abort "$dir/output.log" && fail "aborted"

# The movie's sound is two tones at about a quarter of full scale; the
# device plays nothing else while the intro runs.
[ -s "$dir/audio.raw" ] || fail "the audio device wrote nothing"
rms=$(e2e_audio_rms "$dir/audio.raw")
awk -v r="$rms" 'BEGIN { exit !(r > 0.02) }' || fail "no movie sound in the device output (rms $rms)"
echo "e2e intro $name $mode: ok (picture mean $playing, then $after; sound rms $rms)"
