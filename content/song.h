// The soundtrack "quenthrix": arrangement and rendering of the whole piece.
#pragma once

#include "content/synth.h"

// The show's cue times in seconds from the music's start: the title gives way to the words
// (5.3), the 3D ball (10.6), the competitions (16.6), the second words and the white flash
// (22.2), the third words (27.5), the logo (33.1), the event's facts (44.5), the last flash
// (49.3) and the closing fade (52.5). Every section of the music starts on one of them, with a
// hit that is the strongest onset of the two seconds around it, so picture and sound change
// together; the hit of the 22.2 s cue comes 0.2 s early, with the flash (FLASH_HIT_TIME).
constexpr double CUE_TIMES[9] = {5.3, 10.6, 16.6, 22.2, 27.5, 33.1, 44.5, 49.3, 52.5};

// Other times of the show the music follows. The white double flash peaks at FLASH_HIT_TIME,
// inside the competitions' section (its solarize runs from 21.5 s), so a hit lands there too.
// From VOLUME_FADE_START the show lowers the volume linearly and stops the output at
// VOLUME_FADE_END; the piece ends before that, with its last chord decayed to silence by
// MUSIC_END, so the fade never cuts it off.
constexpr double FLASH_HIT_TIME = 22.0;
constexpr double VOLUME_FADE_START = 53.5;
constexpr double VOLUME_FADE_END = 65.5;
constexpr double MUSIC_END = 64.0;

// The track's length. The piece ends at MUSIC_END; the silence after it runs past the show's
// stop of the output, so the player's loop never brings the music back before then.
constexpr double SONG_SECONDS = 70.0;

// Peak level of the rendered piece before encoding: -3 dBFS, leaving room for the encoder's
// overshoot under the -1 dBFS the decoded file must keep.
constexpr float SONG_PEAK = 0.7079f;

StereoTrack ComposeSong();
