#include "preview/preview_session.h"

#include "app/show.h"
#include "assets/music_player.h"
#include "platform/bass.h"
#include "platform/counter.h"
#include "platform/ddraw.h"

// From the start-up to the start of the main loop, as the programs run it, except that the
// music is not started by the show: SetSound starts it where the frame is.
bool PreviewSession::StartShow() {
  RunOptions run;
  run.headless = headless_;
  run.counterFrequency = PREVIEW_RATE.num;
  run.hooks.loadingPresented = [](float) { CounterAdvance(1); };
  if (!headless_) {
    DirectDrawUseHeadless(true);
    CounterUseVirtual(PREVIEW_RATE.num);
  }
  while (show_.step != ShowStep::MAIN_LOOP) {
    if (show_.step == ShowStep::MUSIC_START) {
      show_.step = ShowStep::CLOCK_RESTART;
      continue;
    }
    if (show_.step == ShowStep::CLOCK_RESTART && show_.quit) return false;  // closed while loading
    RunShowStep(show_, run);
  }
  seeker_.Begin(&show_, control.lastFrame);
  return true;
}

// The audio library released at once, without the show's tape stop: the next start-up (a
// reload, another session) loads the soundtrack again.
void PreviewSession::ReleaseSound() {
  BASS_Free();
  music.stream = 0;
  music.module = 0;
}

PreviewSession::~PreviewSession() { ReleaseSound(); }

bool PreviewSession::Start(bool headless) {
  headless_ = headless;
  if (!StartShow()) return false;
  seeker_.GoTo(control.frame);
  SetSound();
  return true;
}

// The music at the frame's own sample (735 a frame at 60 fps) with the volume the show gives
// it there; playing only while the preview plays at normal speed.
void PreviewSession::SetSound() {
  const DWORD channel = music.stream != 0 ? music.stream : music.module;
  if (channel == 0) return;
  BASS_Stop();
  const double bytesPerSecond = 4.0 / BASS_ChannelBytes2Seconds(channel, 4);
  const double seconds =
      static_cast<double>(SamplesBefore(control.frame, PREVIEW_RATE)) / static_cast<double>(AUDIO_RATE);
  BASS_ChannelSetPosition(channel, static_cast<QWORD>(seconds * bytesPerSecond / 4 + 0.5) * 4);
  if (!control.SoundPlays()) return;
  music.Play();
  BASS_SetVolume(100);
  MusicVolumeStep(control.Time());
}

void PreviewSession::Show(bool played) {
  if (seeker_.Current() == control.frame) return;
  seeker_.GoTo(control.frame);
  // The volume steps as the show steps it, frame by frame (it stops the output at 0).
  if (played && control.SoundPlays()) MusicVolumeStep(control.Time());
}

PreviewEffect PreviewSession::Press(PreviewCommand command) {
  const PreviewEffect e = control.Apply(command);
  if (e.reload) {
    // The audio library released at once (no tape stop), the show started again from the
    // files as they are now, the same frame shown.
    ReleaseSound();
    show_ = ShowState{};
    if (!StartShow()) {
      PreviewEffect quit = e;
      quit.quit = true;
      return quit;
    }
  }
  Show(false);
  if (e.sound || e.reload) SetSound();
  return e;
}

PreviewEffect PreviewSession::Play(double seconds) {
  const PreviewEffect e = control.Play(seconds);
  if (e.sound) SetSound();
  Show(!e.jumped);
  return e;
}
