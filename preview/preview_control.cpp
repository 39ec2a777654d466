/*
 * Turns key presses and elapsed wall time into changes of one playback state, and reports what
 * follows from a change instead of acting on it. A key goes through the table to a command and
 * Apply carries it out; commands that move the position do so through Seek, which clamps the frame
 * and drops any part frame. Play moves the same frame on by wall time. The caller must act on the
 * returned PreviewEffect, since sound, reload and quitting are handled there.
 */
#include "preview/preview_control.h"

#include <cmath>

#include "app/show_constants.h"

namespace {

using C = PreviewCommand;

// Rounds to the nearest frame: a cue at 1.01 s (60.6) lies on frame 61. Cue seeks and CueAt share
// this, so a jump lands on a frame where the cue has begun.
int64_t CueFrame(int cue) { return std::llround(CUE_TIMES[cue] * PREVIEW_RATE.PerSecond()); }

}  // namespace

// Key and shift together must be unique, since the lookup takes the first match. The order here is
// also that of the help lines.
const std::vector<PreviewKey> PREVIEW_KEYS = {
    {VK_SPACE, false, C::TOGGLE_PAUSE, "Space", "pause or play"},
    {VK_LEFT, false, C::BACK_SECOND, "Left", "1 s back"},
    {VK_RIGHT, false, C::FORWARD_SECOND, "Right", "1 s forward"},
    {VK_UP, false, C::BACK_FIVE, "Up", "5 s back"},
    {VK_PRIOR, false, C::BACK_FIVE, "Page Up", "5 s back"},
    {VK_DOWN, false, C::FORWARD_FIVE, "Down", "5 s forward"},
    {VK_NEXT, false, C::FORWARD_FIVE, "Page Down", "5 s forward"},
    {',', false, C::FRAME_BACK, ",", "one frame back (pauses)"},
    {'.', false, C::FRAME_FORWARD, ".", "one frame forward (pauses)"},
    {VK_HOME, false, C::HOME, "Home", "to 0 s"},
    {'C', false, C::NEXT_CUE, "C", "to the next cue"},
    {'C', true, C::PREVIOUS_CUE, "Shift+C", "to the previous cue (or 0 s)"},
    {'[', false, C::LOOP_START, "[", "the loop starts at this frame"},
    {']', false, C::LOOP_END, "]", "the loop ends at this frame"},
    {'L', false, C::TOGGLE_LOOP, "L", "loop on or off"},
    {'1', false, C::SPEED_QUARTER, "1", "speed 0.25x (sound muted)"},
    {'2', false, C::SPEED_HALF, "2", "speed 0.5x (sound muted)"},
    {'3', false, C::SPEED_NORMAL, "3", "speed 1x"},
    {'4', false, C::SPEED_DOUBLE, "4", "speed 2x (sound muted)"},
    {'O', false, C::TOGGLE_OVERLAY, "O", "overlay: time, frame, cue, the timeline's operations"},
    {'R', false, C::RELOAD, "R", "re-read the pack and the soundtrack, show the same frame"},
    {VK_ESCAPE, false, C::QUIT, "Escape", "quit"},
};

bool CommandForKey(WPARAM key, bool shift, PreviewCommand* command) {
  for (const PreviewKey& k : PREVIEW_KEYS)
    if (k.key == key && k.shift == shift) {
      *command = k.command;
      return true;
    }
  return false;
}

std::string PreviewKeysHelp() {
  std::string text;
  for (const PreviewKey& k : PREVIEW_KEYS) {
    std::string line = std::string("  ") + k.name;
    // Pads the key column to 14 characters; a name longer than 12 would be cut.
    line.resize(14, ' ');
    text += line + k.help + "\n";
  }
  return text;
}

int64_t PreviewFrameAt(double seconds, int64_t last) {
  const int64_t f = std::llround(seconds * PREVIEW_RATE.PerSecond());
  return f < 0 ? 0 : f > last ? last : f;
}

int CueAt(int64_t frame) {
  int cue = -1;
  // Relies on CUE_TIMES rising: the last match wins, so of two cues on one frame the later is
  // reported.
  for (int c = 0; c < CUE_COUNT; ++c)
    if (CueFrame(c) <= frame) cue = c;
  return cue;
}

const char* CueName(int cue) { return cue >= 0 && cue < CUE_COUNT ? CUE_NAMES[cue] : "title"; }

PreviewEffect PreviewControl::Seek(int64_t f) {
  PreviewEffect e;
  f = f < 0 ? 0 : f > lastFrame ? lastFrame : f;
  // The part frame belonged to the old position; kept, it would bring the next step early.
  carried = 0;
  e.moved = f != frame;
  // Raised even when clamping leaves the frame unchanged, as with Home at frame 0.
  e.jumped = e.sound = true;
  frame = f;
  return e;
}

PreviewEffect PreviewControl::Apply(PreviewCommand command) {
  const int64_t second = std::llround(PREVIEW_RATE.PerSecond());
  PreviewEffect e;
  switch (command) {
    case C::TOGGLE_PAUSE:
      // At the very end there is nothing left to play: play starts again from 0.
      if (paused && frame == lastFrame) return (paused = false, Seek(0));
      paused = !paused;
      carried = 0;
      e.sound = true;
      return e;
    case C::BACK_SECOND: return Seek(frame - second);
    case C::FORWARD_SECOND: return Seek(frame + second);
    case C::BACK_FIVE: return Seek(frame - 5 * second);
    case C::FORWARD_FIVE: return Seek(frame + 5 * second);
    case C::FRAME_BACK:
    case C::FRAME_FORWARD:
      paused = true;
      return Seek(frame + (command == C::FRAME_BACK ? -1 : 1));
    case C::HOME: return Seek(0);
    case C::NEXT_CUE:
      // Takes the first cue strictly later; past the last cue nothing changes and the effect stays
      // empty.
      for (int c = 0; c < CUE_COUNT; ++c)
        if (CueFrame(c) > frame) return Seek(CueFrame(c));
      return e;
    case C::PREVIOUS_CUE: {
      // Strictly earlier, so on a cue's own frame this goes to the cue before it.
      int64_t target = 0;
      for (int c = 0; c < CUE_COUNT; ++c)
        if (CueFrame(c) < frame) target = CueFrame(c);
      return Seek(target);
    }
    case C::LOOP_START: loopStart = frame; return e;
    case C::LOOP_END: loopEnd = frame; return e;
    case C::TOGGLE_LOOP: loopOn = !loopOn; return e;
    case C::SPEED_QUARTER:
    case C::SPEED_HALF:
    case C::SPEED_NORMAL:
    case C::SPEED_DOUBLE:
      // Works only while the four speed commands stay adjacent and in the order of SPEEDS:
      // SPEED_DOUBLE is 3 past SPEED_QUARTER, giving SPEEDS[3], 2.0.
      speedIndex = static_cast<int>(command) - static_cast<int>(C::SPEED_QUARTER);
      e.sound = true;
      return e;
    case C::TOGGLE_OVERLAY: overlay = !overlay; return e;
    case C::RELOAD: e.reload = true; return e;
    case C::QUIT: e.quit = true; return e;
  }
  return e;
}

PreviewEffect PreviewControl::Play(double seconds) {
  PreviewEffect e;
  if (paused) return e;
  carried += seconds * PREVIEW_RATE.PerSecond() * Speed();
  // Wall time sums parts of frames in floating point: a frame's worth that falls short by
  // rounding alone (ten tenths making 0.9999999) still counts.
  const int64_t steps = static_cast<int64_t>(carried + 1e-9);
  // At half speed a sixtieth of a second adds 0.5: the first call returns here with it carried,
  // the second moves one frame.
  if (steps <= 0) return e;
  carried -= static_cast<double>(steps);
  int64_t f = frame + steps;
  if (loopOn && LoopValid() && frame <= loopEnd && f > loopEnd) {
    // Wrapped: as many frames past the start as were played past the end.
    const int64_t length = loopEnd - loopStart + 1;
    // With a loop of 60 to 119, 3 steps from 118 give 121, and 60 + (121 - 119 - 1) % 60 is 61:
    // the frames passed are 119, 60, 61. The remainder covers a stall longer than the loop.
    f = loopStart + (f - loopEnd - 1) % length;
    e.jumped = e.sound = true;
  }
  // Stopping paused on the last frame is what makes the next TOGGLE_PAUSE start from 0.
  if (f >= lastFrame) {
    f = lastFrame;
    paused = true;
    carried = 0;
    e.sound = true;
  }
  e.moved = f != frame;
  frame = f;
  return e;
}
