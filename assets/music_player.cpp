#include "assets/music_player.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/bass.h"
#include "platform/program_name.h"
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

// The line for stderr beside the player's own error line: which file, in which folder, and why
// it could not be played. The folder is absolute, so the line says where the program looked.
// Nothing here opens a file that is not regular, so a FIFO is never waited on.
std::string SoundtrackProblem(const char* path) {
  auto cannotRead = [] { return std::string("the file cannot be read (") + std::strerror(errno) + ")"; };
  std::string reason;
  struct stat info;
  if (stat(path, &info) != 0) {
    reason = errno == ENOENT ? std::string("the file is missing") : cannotRead();
  } else if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
  } else if (static_cast<QWORD>(info.st_size) > BASS_MAX_FILE_BYTES) {
    reason = "the file is " + std::to_string(static_cast<long long>(info.st_size)) + " bytes, more than the limit of " +
             std::to_string(static_cast<long long>(BASS_MAX_FILE_BYTES));
  } else if (std::FILE* f = std::fopen(path, "rb")) {
    std::fclose(f);
    reason = "not MPEG audio or a tracker module";  // it opens, so the decoders refused it
  } else {
    reason = cannotRead();
  }
  const std::string p = path;
  const size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? "." : p.substr(0, slash == 0 ? 1 : slash);
  if (folder[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) folder = folder == "." ? cwd : std::string(cwd) + "/" + folder;
  }
  return std::string(ProgramName()) + ": cannot play the soundtrack \"" + (slash == std::string::npos ? path : path + slash + 1) +
         "\" in " + folder + ": " + reason;
}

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
    *detail = std::string(ProgramName()) + ": no sound device could be opened (" + BassLastDeviceProblem() +
              "); to play the show without sound, start it with SDL_AUDIODRIVER=dummy";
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
      *detail = SoundtrackProblem(path);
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

void MusicPlayer::WarnIfEndsBefore(const char* path, double seconds) const {
  const DWORD channel = stream != 0 ? stream : module;
  if (channel == 0 || lengthBytes == 0) return;
  const double ends = BASS_ChannelBytes2Seconds(channel, lengthBytes);
  if (ends >= seconds) return;
  const char* slash = std::strrchr(path, '/');
  std::fprintf(stderr,
               "%s: the soundtrack \"%s\" ends at %.1f s, before the %.1f s of music the show plays (is the file "
               "cut short?); the show plays on\n",
               ProgramName(), slash ? slash + 1 : path, ends, seconds);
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

void MusicPlayer::FadeOutAndFree(const std::function<void(uint32_t milliseconds)>& wait) {
  const DWORD channel = stream != 0 ? stream : module;
  if (channel == 0) {  // nothing loaded, or already released: nothing to wind down or wait for
    BASS_Free();
    return;
  }
  BASS_ChannelSlideAttributes(channel, STOP_FREQ, BASS_SLIDE_KEEP, BASS_SLIDE_KEEP_PAN, STOP_MS);
  wait(FADE_DELAY_MS);
  BASS_ChannelSlideAttributes(channel, BASS_SLIDE_KEEP, BASS_SLIDE_FADE_STOP, BASS_SLIDE_KEEP_PAN, FADE_MS);
  while (BASS_ChannelIsSliding(channel) != 0) {
    wait(1);
  }
  BASS_Free();
  stream = 0;  // the handles went with the library: the player's destructor, run at exit
  module = 0;  // after the end sequence, then has nothing to wait for
}

void MusicPlayer::Fail(const char* message) {
  std::printf("Error(%d): %s\n", BASS_ErrorGetCode(), message);
  BASS_Free();
  // A failure must not look like success to whoever started the program.
  ExitProcess(1);
}
