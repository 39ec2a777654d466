// MP3 encoding of the rendered soundtrack with libmp3lame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/synth.h"

// Joint stereo at a constant 192 kbit/s, 44100 Hz, with an info frame that carries the
// encoder delay and padding (so decoders can play it gaplessly). Deterministic: the same
// samples give the same bytes.
constexpr int MP3_KBITS = 192;

bool EncodeMp3(const StereoTrack& track, std::vector<uint8_t>* mp3, std::string* error);
