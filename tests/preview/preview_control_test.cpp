/*
 * Drives a PreviewControl with no window or clock: the tests set its frame, feed it commands or
 * elapsed seconds, and read back the frame and the PreviewEffect. A key takes two steps,
 * CommandForKey turning key and Shift into a command and Apply carrying it out, while Play moves
 * the frame by time. Frame, pause, speed and loop stay in the control between calls, so the order
 * of calls within a test matters.
 */
#include "preview/preview_control.h"

#include <gtest/gtest.h>

#include "app/show_constants.h"

namespace {

using C = PreviewCommand;

// 90 s at 60 frames a second: frames 0 .. 5399.
constexpr int64_t LAST = 5399;

// The frame of a named cue, so that the cases follow a cue moved in the show's constants.
int64_t CueFrame(Cue cue) { return PreviewFrameAt(CUE_TIMES[cue], LAST); }

// Left and Right move 60 frames, one second; Up, Down and the page keys move 300, five seconds.
// The result is held within 0 .. LAST, so Left from 30 gives 0 and not -30.
TEST(PreviewControl, KeysMoveToTheFramesOfTheirTimes) {
  struct Case {
    int64_t from;
    WPARAM key;
    bool shift;
    int64_t to;
  } cases[] = {
      {600, VK_LEFT, false, 540},     {600, VK_RIGHT, false, 660},
      {600, VK_UP, false, 300},       {600, VK_PRIOR, false, 300},
      {600, VK_DOWN, false, 900},     {600, VK_NEXT, false, 900},
      {30, VK_LEFT, false, 0},        {LAST - 10, VK_RIGHT, false, LAST},
      {600, VK_HOME, false, 0},       {600, ',', false, 599},
      {600, '.', false, 601},                 {0, ',', false, 0},
      {CueFrame(CUE_BALL) - 36, 'C', false, CueFrame(CUE_BALL)},  // before the ball: the ball
      {CueFrame(CUE_BALL), 'C', false, CueFrame(CUE_COMPETITIONS)},  // on a cue: the next one
      {CueFrame(CUE_BALL), 'C', true, CueFrame(CUE_WORDS)},          // on a cue: the one before
      {100, 'C', true, 0},     // before the first cue: the start
      {5000, 'C', false, 5000},  // after the last cue: stays
  };
  for (const Case& c : cases) {
    PreviewControl control(LAST);
    control.frame = c.from;
    PreviewCommand command;
    // An unknown key ends the test here, before Apply could read a command that nothing has set.
    ASSERT_TRUE(CommandForKey(c.key, c.shift, &command)) << c.key;
    const PreviewEffect e = control.Apply(command);
    EXPECT_EQ(control.frame, c.to) << "key " << c.key << " shift " << c.shift << " from " << c.from;
    // A key that leaves the frame where it was, such as a comma at 0 or C at 5000, must not report
    // a move.
    EXPECT_EQ(e.moved, c.to != c.from);
  }
}

TEST(PreviewControl, StepKeysPauseAndOtherKeysKeepTheFrame) {
  PreviewControl control(LAST);
  control.frame = 600;
  control.Apply(C::FRAME_FORWARD);
  EXPECT_TRUE(control.paused);
  for (C c : {C::SPEED_HALF, C::TOGGLE_OVERLAY, C::LOOP_START, C::TOGGLE_LOOP}) {
    EXPECT_FALSE(control.Apply(c).moved);
    EXPECT_EQ(control.frame, 601);
  }
  EXPECT_TRUE(control.Apply(C::RELOAD).reload);
  EXPECT_TRUE(control.Apply(C::QUIT).quit);
  PreviewCommand command;
  EXPECT_FALSE(CommandForKey('Q', false, &command));
  EXPECT_FALSE(CommandForKey(VK_LEFT, true, &command));  // Shift+Left means nothing
}

TEST(PreviewControl, PlayingMovesByWallTimeTimesTheSpeedCarryingParts) {
  struct Case {
    C speed;
    double seconds;
    int calls;
    int64_t moved;
  } cases[] = {
      {C::SPEED_NORMAL, 1.0, 1, 60}, {C::SPEED_DOUBLE, 1.0, 1, 120}, {C::SPEED_QUARTER, 1.0, 1, 15},
      {C::SPEED_HALF, 0.5, 1, 15},   {C::SPEED_NORMAL, 1.0 / 600, 10, 1},  // ten tenths of a frame
      {C::SPEED_QUARTER, 1.0 / 60, 3, 0},  // three quarters of a frame
  };
  for (const Case& c : cases) {
    PreviewControl control(LAST);
    control.frame = 1000;
    control.Apply(c.speed);
    // One control takes all the calls, so parts of a frame must add up: ten calls of 0.1 frame
    // move 1, while three of 0.25 make 0.75 and move nothing yet.
    for (int i = 0; i < c.calls; ++i) control.Play(c.seconds);
    EXPECT_EQ(control.frame - 1000, c.moved) << "speed " << control.Speed() << " seconds " << c.seconds;
  }
  PreviewControl paused(LAST);
  paused.Apply(C::TOGGLE_PAUSE);
  EXPECT_FALSE(paused.Play(1.0).moved);
  EXPECT_EQ(paused.frame, 0);
}

TEST(PreviewControl, TheSoundPlaysOnlyAtNormalSpeed) {
  PreviewControl control(LAST);
  EXPECT_TRUE(control.SoundPlays());
  // The effect's sound flag is set although the sound stops here, so it tells of a change, not
  // that sound is on.
  EXPECT_TRUE(control.Apply(C::SPEED_DOUBLE).sound);
  EXPECT_FALSE(control.SoundPlays());
  control.Apply(C::SPEED_NORMAL);
  EXPECT_TRUE(control.Apply(C::TOGGLE_PAUSE).sound);
  EXPECT_FALSE(control.SoundPlays());
}

TEST(PreviewControl, ALoopWrapsToItsStartAndOnlyWhenOnAndValid) {
  PreviewControl control(LAST);
  control.frame = 600;
  control.Apply(C::LOOP_START);
  control.frame = 660;
  control.Apply(C::LOOP_END);
  control.frame = 650;
  PreviewEffect e = control.Play(0.5);  // 30 frames: 10 to the end (660), 20 past it
  EXPECT_EQ(control.frame, 680);        // the loop is off
  EXPECT_FALSE(e.jumped);

  control.Apply(C::TOGGLE_LOOP);
  control.frame = 650;
  e = control.Play(0.5);
  // Both ends belong to the loop: ten steps reach 660, the eleventh lands on 600 and the remaining
  // nineteen end on 619.
  EXPECT_EQ(control.frame, 619);  // 660 is played, then 600 .. 619
  EXPECT_TRUE(e.jumped);
  control.frame = 660;
  control.Play(1.0 / 60);
  EXPECT_EQ(control.frame, 600);

  // An end before the start is no loop: play goes on.
  control.loopEnd = 500;
  control.frame = 650;
  control.Play(0.5);
  EXPECT_EQ(control.frame, 680);
}

TEST(PreviewControl, PlayStopsAtTheLastFrameAndSpaceThereStartsAgain) {
  PreviewControl control(LAST);
  control.frame = LAST - 30;
  // Two seconds ask for 120 frames where 30 are left, so the move is cut short at LAST.
  const PreviewEffect e = control.Play(2.0);
  EXPECT_EQ(control.frame, LAST);
  EXPECT_TRUE(control.paused);
  EXPECT_TRUE(e.sound);
  control.Apply(C::TOGGLE_PAUSE);
  EXPECT_EQ(control.frame, 0);
  EXPECT_FALSE(control.paused);
}

TEST(PreviewControl, TimesAndCues) {
  EXPECT_EQ(PreviewFrameAt(10.6, LAST), 636);
  EXPECT_EQ(PreviewFrameAt(-1, LAST), 0);
  EXPECT_EQ(PreviewFrameAt(95, LAST), LAST);
  EXPECT_EQ(CueAt(CueFrame(CUE_WORDS) - 1), -1);
  // CueName must accept the -1 that CueAt gives before the first cue.
  EXPECT_STREQ(CueName(CueAt(CueFrame(CUE_WORDS) - 1)), "title");
  EXPECT_STREQ(CueName(CueAt(CueFrame(CUE_WORDS))), "words");
  EXPECT_STREQ(CueName(CueAt(LAST)), "closing fade");
  // Ties LAST to the show's own length.
  EXPECT_EQ(MainLoopFrames(PREVIEW_RATE) - 1, LAST);
}

}  // namespace
