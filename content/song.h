// The soundtrack "quenthrix": arrangement and rendering of the whole piece.
#pragma once

#include "app/show_constants.h"
#include "content/synth.h"

// Every section of the music starts on one of the show's cue times (CUE_TIMES,
// app/show_constants.h) with a hit, so picture and sound change together.
// The show fades the music out between 53.5 s and 65.5 s; the piece goes on with a calm coda
// (from CODA_START) to its end, since the player loops the stream.
constexpr double CODA_START = 66.6;
constexpr double SONG_SECONDS = 92.0;

// Peak level of the rendered piece before encoding: -3 dBFS, leaving room for the encoder's
// overshoot under the -1 dBFS the decoded file must keep.
constexpr float SONG_PEAK = 0.7079f;

StereoTrack ComposeSong();
