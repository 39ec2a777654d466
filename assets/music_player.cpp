#include "assets/music_player.h"

#include <cstdio>

#include "platform/bass.h"
#include "platform/win32.h"

MusicPlayer music;
int musicOutputDevice = 1;  // the default output device

namespace {

constexpr DWORD OUTPUT_RATE = 44100;

// The closing "tape stop": rate down to 1000 Hz (44.1 times slower and lower) over 500 ms,
// then from 300 ms a 200 ms fade-out, so both end together.
constexpr int STOP_FREQ = 1000;
constexpr DWORD STOP_MS = 500;
constexpr DWORD FADE_DELAY_MS = 300;
constexpr DWORD FADE_MS = 200;

}  // namespace

MusicPlayer::~MusicPlayer() { FadeOutAndFree(); }

void MusicPlayer::OnTrackEnd(uint32_t /*handle*/, uint32_t /*channel*/, uint32_t /*data*/, void* /*user*/) {
  music.playing.store(0);
}

void MusicPlayer::Load(const char* path) {
  const char* failure = nullptr;
  std::string detail;
  if (!TryLoad(path, &failure, &detail)) {
    if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
    Fail(failure);
  }
}

bool MusicPlayer::TryLoad(const char* path, const char** failure, std::string* detail) {
  detail->clear();
  playing.store(1);
  if (BASS_GetVersion() != BASS_VERSION) {
    return true;  // no sound, silently
  }
  if (!BASS_Init(musicOutputDevice, OUTPUT_RATE, 0, nullptr, nullptr)) {
    *failure = "Can't initialize device";
    return false;
  }
  stream = BASS_StreamCreateFile(0, path, 0, 0, BASS_STREAM_PRESCAN);
  if (stream != 0) {
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, OnTrackEnd, nullptr);
    lengthBytes = BASS_StreamGetLength(stream);
  } else {
    const std::string fileProblem = BassLastFileProblem();
    module = fileProblem.empty() ? BASS_MusicLoad(0, path, 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_PRESCAN, 0) : 0;
    if (module == 0) {
      *failure = "Can't play the file";
      *detail = std::string(path) + ": " +
                (fileProblem.empty() ? "neither an MPEG audio stream nor a tracker module the player reads"
                                     : fileProblem);
      return false;
    }
    BASS_ChannelSetSync(module, BASS_SYNC_END, 0, OnTrackEnd, nullptr);
    channelCount = 0;
    while (BASS_MusicGetVolume(module, static_cast<DWORD>(channelCount)) != -1) {
      ++channelCount;
    }
    lengthBytes = BASS_MusicGetLength(module, 1);  // a 32-bit result: upper half 0
  }
  if (lengthBytes == 0) {
    return true;
  }
  lengthSeconds = static_cast<int32_t>(BASS_ChannelBytes2Seconds(stream != 0 ? stream : module, lengthBytes));
  return true;
}

void MusicPlayer::Play() {
  if (stream != 0) {
    BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP);
  } else {
    BASS_MusicPlay(module);
  }
}

void MusicPlayer::FadeOutAndFree() {
  // Without a device the slides advance only while someone renders the mix, so sleeping
  // here would never see them end: the offline renderer runs the fade with its own wait.
  if (musicOutputDevice == 0) {
    BASS_Free();
    return;
  }
  FadeOutAndFree(Sleep);
}

void MusicPlayer::FadeOutAndFree(void (*wait)(uint32_t milliseconds)) {
  const DWORD channel = stream != 0 ? stream : module;
  BASS_ChannelSlideAttributes(channel, STOP_FREQ, BASS_SLIDE_KEEP, BASS_SLIDE_KEEP_PAN, STOP_MS);
  wait(FADE_DELAY_MS);
  BASS_ChannelSlideAttributes(channel, BASS_SLIDE_KEEP, BASS_SLIDE_FADE_STOP, BASS_SLIDE_KEEP_PAN, FADE_MS);
  while (BASS_ChannelIsSliding(channel) != 0) {
    wait(1);
  }
  BASS_Free();
}

void MusicPlayer::Fail(const char* message) {
  std::printf("Error(%d): %s\n", BASS_ErrorGetCode(), message);
  BASS_Free();
  // A failure must not look like success to whoever started the program.
  ExitProcess(1);
}
