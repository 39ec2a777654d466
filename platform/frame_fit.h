// Where a frame of a fixed size lands in an output area of any size (a resized window, a
// fullscreen desktop): the frame keeps its aspect, sits centred between black bars and is
// sampled nearest-neighbour.
//
// Rule: let s = min(outW / frameW, outH / frameH), the scale of the largest rectangle of
// the frame's aspect that fits. The largest whole scale k = floor(s) is used when it fills
// at least 85% of that rectangle's width (and so of its height): k >= 0.85 s. Otherwise
// the frame is scaled by s itself. Whole scales keep every frame pixel the same size on
// screen; a fractional one makes pixel columns differ by one, which shows on a 2x frame
// more than a slightly smaller picture does. For a 640x480 frame:
//   1280x960 -> 1280x960 (2x)   1920x1080 -> 1280x960 (2x: 960/1080 = 89%)
//   2560x1440 -> 1920x1440 (3x) 1366x768 -> 1024x768 (1x would fill only 62%)
//   1000x700 -> 933x700         640x480 -> 640x480
// Windows smaller than the frame get the fitting rectangle (k = 0 never fills 85%).
#pragma once

struct FrameFit {
  int x, y;           // top-left of the frame in the output, in output pixels
  int width, height;  // its size on the output; 0x0 when the output is empty
};

FrameFit FitFrame(int frameWidth, int frameHeight, int outputWidth, int outputHeight);
