// The soundtrack "quenthrix": arrangement and rendering of the whole piece.
#pragma once

#include "app/show_constants.h"
#include "content/synth.h"

// Every section of the music starts on one of the show's cue times (CUE_TIMES,
// app/show_constants.h), with a hit that is the strongest onset of the two seconds around it,
// so picture and sound change together. The white double flash peaks at WHITE_FLASH_TIME,
// 0.2 s before the second words' cue: too close for two hits, so that cue's hit comes early,
// with the flash.
//
// From MUSIC_FADE_START the show lowers the volume linearly (100 - trunc((t - 53.5) * 8.333))
// and stops the output when it reaches 0, at MUSIC_STOP_TIME. The piece ends inside that fade,
// with its last chord decayed to silence by MUSIC_END, so the stop cuts nothing off.
constexpr double MUSIC_END = 64.0;

// The last chord: where the timeline clears the canvas for the credits (60 s), the picture's
// last change before the output stops. It rings out before MUSIC_END.
constexpr double LAST_CHORD_TIME = BLACK_START;

// The track's length. The piece ends at MUSIC_END; the silence after it runs past the show's
// stop of the output, so the player's loop never brings the music back before then.
constexpr double SONG_SECONDS = 70.0;

// Peak level of the rendered piece before encoding: -3 dBFS, leaving room for the encoder's
// overshoot under the -1 dBFS the decoded file must keep.
constexpr float SONG_PEAK = 0.7079f;

StereoTrack ComposeSong();
