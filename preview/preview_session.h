// A preview's run: the show's state, the seeker over it, the playback model and the sound,
// moved together by commands and by playing time. The program drives one from its window;
// tests drive one headless, command by command, through the same code.
#pragma once

#include <cstdint>

#include "app/show_state.h"
#include "preview/preview_control.h"
#include "preview/show_seeker.h"

class PreviewSession {
 public:
  PreviewControl control{MainLoopFrames(PREVIEW_RATE) - 1};

  PreviewSession() = default;
  PreviewSession(const PreviewSession&) = delete;
  PreviewSession& operator=(const PreviewSession&) = delete;
  ~PreviewSession();

  // Starts the show from the pack and the soundtrack in the working folder and shows
  // control's frame. The show's presentation stays in memory and the counter is virtual;
  // headless also chooses the headless window and sound (a test's), otherwise the window and
  // the sound card are real. False when the window was closed (or Escape pressed) during the
  // start-up or loading: the preview then ends.
  bool Start(bool headless);
  // Applies a command: the frame it asks for shown, the sound set where it belongs, the
  // files read again (R; a window closed while they load quits).
  PreviewEffect Press(PreviewCommand command);
  // Plays on by wall time (PreviewControl::Play), then shows the frame.
  PreviewEffect Play(double seconds);
  // A stretch of the seeker's first pass (ShowSeeker::Scout); false when it is done.
  bool Scout() { return seeker_.Scout(); }

  const uint32_t* Frame() const { return seeker_.Frame(); }
  const ShowSeeker& Seeker() const { return seeker_; }
  ShowSeeker& Seeker() { return seeker_; }

 private:
  bool StartShow();
  void Show(bool played);
  void SetSound();
  void ReleaseSound();

  bool headless_ = false;
  ShowState show_;
  ShowSeeker seeker_;
};
