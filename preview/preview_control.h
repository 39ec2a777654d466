// The preview's playback model, apart from the window, the sound and the show itself, so
// that tests drive it key by key: where the show stands (a main-loop frame at a fixed 60
// frames a second, the rate capture renders by default, so frame k is the picture capture
// writes for show time k / 60 s), whether it plays, how fast, the loop and the overlay.
//
// The keys are one table (PREVIEW_KEYS): the program's key handling and its --help both
// read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "app/runner/show_schedule.h"

// One frame a step, as capture's default.
constexpr FrameRate PREVIEW_RATE{60, 1};

enum class PreviewCommand {
  TOGGLE_PAUSE,
  BACK_SECOND,
  FORWARD_SECOND,
  BACK_FIVE,
  FORWARD_FIVE,
  FRAME_BACK,
  FRAME_FORWARD,
  HOME,
  NEXT_CUE,
  PREVIOUS_CUE,
  LOOP_START,
  LOOP_END,
  TOGGLE_LOOP,
  SPEED_QUARTER,
  SPEED_HALF,
  SPEED_NORMAL,
  SPEED_DOUBLE,
  TOGGLE_OVERLAY,
  RELOAD,
  QUIT,
};

struct PreviewKey {
  WPARAM key;       // virtual key; printable keys are their character (',' '.' '[' ']')
  bool shift;       // only with Shift held (otherwise only without)
  PreviewCommand command;
  const char* name;  // as --help writes the key
  const char* help;  // what it does, for --help
};

extern const std::vector<PreviewKey> PREVIEW_KEYS;

// The command a key press means, or false for a key the preview does not use.
bool CommandForKey(WPARAM key, bool shift, PreviewCommand* command);

// The --help lines for the keys, one per entry of the table ("  Space  pause or play").
std::string PreviewKeysHelp();

// What the program must do after a command or a stretch of playing.
struct PreviewEffect {
  bool moved = false;    // the frame changed
  bool jumped = false;   // ...not by playing on: the sound restarts at the new frame
  bool sound = false;    // playing state, speed or position changed: the sound is set again
  bool reload = false;   // re-read the pack and the soundtrack, then show the same frame
  bool quit = false;
};

struct PreviewControl {
  int64_t frame = 0;         // the main-loop frame shown, 0 .. lastFrame
  int64_t lastFrame = 0;     // the show's last shown frame
  bool paused = false;
  int speedIndex = 2;        // into SPEEDS
  bool overlay = false;
  bool loopOn = false;
  int64_t loopStart = -1, loopEnd = -1;  // frames, -1 until set
  double carried = 0;        // a part of a frame of wall time not yet played

  static constexpr double SPEEDS[4] = {0.25, 0.5, 1.0, 2.0};

  explicit PreviewControl(int64_t last = 0) : lastFrame(last) {}

  double Speed() const { return SPEEDS[speedIndex]; }
  // The show time of the current frame (as the show's clock computes it).
  float Time() const { return ClockTime(frame, PREVIEW_RATE); }
  // Sound plays at normal speed only; at the other speeds it is muted (a slowed tape would
  // change its pitch, and a kept pitch would need a time-stretcher).
  bool SoundPlays() const { return !paused && speedIndex == 2; }
  // A loop counts when both ends are set and the end is after the start.
  bool LoopValid() const { return loopStart >= 0 && loopEnd > loopStart; }

  PreviewEffect Apply(PreviewCommand command);
  // Plays on by `seconds` of wall time at the current speed (nothing while paused): whole
  // frames, the remainder carried. At the loop's end (loop on) it wraps to the loop's
  // start; at the show's last frame it stops there, paused.
  PreviewEffect Play(double seconds);
  // Jumps to frame f (clamped to the show).
  PreviewEffect Seek(int64_t f);
};

// The frame at show time t (nearest), clamped to 0 .. last.
int64_t PreviewFrameAt(double seconds, int64_t last);

// The cue in effect at frame f: the last cue at or before it; -1 before the first cue.
int CueAt(int64_t frame);
// A cue's name for the overlay ("ball", "closing fade").
const char* CueName(int cue);
