// The soundtrack "quenthrix": arrangement and rendering of the whole piece.
#pragma once

#include "content/synth.h"

// The show's cue times in seconds from the music's start: the title gives way to the words
// (5.3), the 3D ball (10.6), the competitions (16.6), the second words and the white flash
// (22.2), the third words (27.5), the logo (33.1), the event's facts (44.5), the last flash
// (49.3) and the closing fade (52.5). Every section of the music starts on one of them with a
// hit, so picture and sound change together.
constexpr double CUE_TIMES[9] = {5.3, 10.6, 16.6, 22.2, 27.5, 33.1, 44.5, 49.3, 52.5};

// The show fades the music out between 53.5 s and 65.5 s; the piece goes on with a calm coda
// (from CODA_START) to its end, since the player loops the stream.
constexpr double CODA_START = 66.6;
constexpr double SONG_SECONDS = 92.0;

// Peak level of the rendered piece before encoding: -3 dBFS, leaving room for the encoder's
// overshoot under the -1 dBFS the decoded file must keep.
constexpr float SONG_PEAK = 0.7079f;

StereoTrack ComposeSong();
