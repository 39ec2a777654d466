// The preview's overlay: the show time, the frame, the speed and state, the cue in effect,
// the loop, and what the timeline did to compose this frame, written into the frame's black
// bars (rows 0-39 and 440-479 when the picture is in place) over a darkened band.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/layer_stack.h"
#include "preview/preview_control.h"

// The timeline's traced operations of one frame, summed up in order of first use:
// "blur rows 12", "add logo 130", "flash 200", "words 7".
std::vector<std::string> DescribeCalls(const std::vector<LayerCall>& calls);

// The overlay's lines for this moment, at most 78 characters each.
std::vector<std::string> OverlayLines(const PreviewControl& control, const std::vector<LayerCall>& calls);

// Draws the lines into a 640x480 frame: the first three at the top, the rest at the bottom.
void DrawOverlay(uint32_t* frame, const std::vector<std::string>& lines);
