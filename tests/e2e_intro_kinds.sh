#!/bin/bash
# The real program plays ffmpeg-made movies of every kind the player must
# cope with, each as the intro under Xvfb: what it can play (picture alone,
# sound alone, or both) is on the screen and in the audio device's output,
# nothing aborts, and the movie hands over to the next scene at its end, or
# at once when nothing of it can be decoded.
# Usage: e2e_intro_kinds.sh <program> <build dir> <screenshot file>
set -u

program=$1
build=$2
shot=$3
name=$(basename "$program")

e2e_label="e2e intro kinds $name"
. "$(dirname "$0")/e2e_common.sh"

cp "$program" "$dir/" || fail "cannot copy the program"
e2e_make_data "$dir" || fail "korvane-mkdata failed"

bars="-f lavfi -i testsrc2=size=160x120:rate=25"
tones="-f lavfi -i aevalsrc=0.4*sin(440*2*PI*t)|0.4*sin(660*2*PI*t):s=44100"
# name | seconds | sound in the output (1) or silence (0) | plays to its end
# (1) or ends at once, nothing of it decodable (0) | ffmpeg arguments
kinds=(
	"half-rate sound|6|0|1|$bars -f lavfi -i sine=f=440:sample_rate=22050 -c:v mpeg1video -b:v 600k -g 12 -bf 2 -c:a mp2 -ar 22050 -b:a 64k"
	"MPEG-2 picture|4|1|1|$bars $tones -c:v mpeg2video -b:v 400k -c:a mp2 -b:a 192k"
	"large B pictures|4|0|1|-f lavfi -i testsrc2=size=640x480:rate=25,noise=alls=70:allf=t -c:v mpeg1video -b:v 200k -g 12 -bf 2 -an"
	"mono sound|4|1|1|$bars $tones -c:v mpeg1video -b:v 300k -g 12 -bf 2 -c:a mp2 -ac 1 -b:a 64k"
	"joint stereo|4|1|1|$bars $tones -c:v mpeg1video -b:v 300k -g 12 -bf 2 -c:a libtwolame -mode joint_stereo -b:a 160k"
	"MPEG-2 picture alone|20|0|0|-f lavfi -i testsrc2=size=320x240:rate=25 -c:v mpeg2video -an"
	"MPEG-2 picture, MP3 sound|20|0|0|-f lavfi -i testsrc2=size=320x240:rate=25 $tones -c:v mpeg2video -c:a libmp3lame -b:a 128k"
)

for kind in "${kinds[@]}"; do
	IFS='|' read -r what seconds sound plays args <<<"$kind"
	e2e_label="e2e intro kinds $name ($what)"
	# shellcheck disable=SC2086
	ffmpeg -v error -y -nostdin $args -t "$seconds" -threads 1 -f mpeg "$dir/korvane/intro.mpeg" ||
		fail "ffmpeg failed"
	rm -f "$dir/audio.raw"
	(cd "$dir" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw" exec "./$name" >"$dir/output.log" 2>&1) &
	pid=$!
	start=$(date +%s.%N)
	e2e_wait_window

	if [ "$plays" = 1 ]; then
		# The picture, or without one the movie's plain texture, fills the screen
		e2e_wait_picture 30 || fail "nothing of the movie on the screen (mean $playing)"
		cp "$dir/playing.png" "$shot"
		# What the device played from then on, until the movie was last seen,
		# is the movie's sound: the dark edition-logo splash follows at the
		# hand-over, with its music.
		picture_bytes=$(stat -c %s "$dir/audio.raw" 2>/dev/null || echo 0)
		bright_bytes=$picture_bytes
		# The movie's clock is the game's, which runs slow when frames are.
		e2e_wait_black $((seconds * 10 + 20)) "$dir/audio.raw" || fail "the movie did not end (mean $after)"
		ended=$(e2e_elapsed)
		awk -v e="$ended" -v m="$seconds" 'BEGIN { exit !(e > m - 0.2) }' || fail "the movie ended after $ended s, before its $seconds s"
	else
		# Nothing to show: the splash follows long before the movie's length
		playing=-
		e2e_wait_black $((seconds / 3)) || fail "the movie nothing of which can be decoded did not end (mean $after)"
		ended=$(e2e_elapsed)
	fi
	e2e_close_window
	[ "$rc" -eq 0 ] || fail "exit code $rc"
	grep -q Abort "$dir/output.log" && fail "aborted"

	[ -s "$dir/audio.raw" ] || fail "the audio device wrote nothing"
	if [ "$plays" = 0 ]; then
		# The splash's music follows at once: no span of the movie's own
		echo "e2e intro kinds $name ($what): ok (ended after $ended s)"
		continue
	fi
	# At least a fifth of a second of it (stereo floats at 44100 Hz).
	movie_bytes=$((bright_bytes - picture_bytes))
	[ "$movie_bytes" -ge $((44100 * 8 / 5)) ] ||
		fail "the device played $movie_bytes bytes while the movie was seen: too little to judge its sound"
	rms=$(e2e_audio_rms "$dir/audio.raw" "$bright_bytes" "$picture_bytes")
	if [ "$sound" = 1 ]; then
		awk -v r="$rms" 'BEGIN { exit !(r > 0.02) }' || fail "no movie sound in the device output (rms $rms)"
	else
		awk -v r="$rms" 'BEGIN { exit !(r < 0.001) }' || fail "sound in the device output (rms $rms) of a movie without any it can play"
	fi
	echo "e2e intro kinds $name ($what): ok (picture mean $playing, ended after $ended s, sound rms $rms over $((movie_bytes / 8)) frames)"
done
