// The audio library in the browser, for the one stream the show plays: the page decodes the
// soundtrack with Web Audio before the start-up (Module.webAudio, audio.js), and these calls
// drive its graph (buffer source -> channel gain -> master gain -> output):
//  - master volume 0..100: the master gain, linear in amplitude, ramped over 6 ms;
//  - BASS_Stop: the source stops, keeping its position;
//  - slides: linear ramps of the playback rate (freq / 44100, the soundtrack's own rate: the
//    closing tape stop to 1000 Hz plays 44.1 times slower and lower) and of the channel gain.
// Nothing here blocks: a slide's waiting is done by scheduling. WebAudioWait moves the
// moment later calls take effect, so the player's fade (slide, wait 300 ms, fade, wait until
// the slides end, free) becomes a schedule on the audio clock and the page keeps running.
// Without an audio context (the test mode) every call succeeds silently on that schedule.
// Tracker modules are not played here: the show's soundtrack is a stream.
#include <emscripten.h>

#include "platform/bass.h"

namespace {

constexpr double TRACK_RATE = 44100.0;
constexpr DWORD STREAM_HANDLE = 1;
int lastError = BASS_OK;
bool initialised = false;
bool streamLoaded = false;
double trackSeconds = 0;

BOOL Fail(int code) {
  lastError = code;
  return 0;
}

BOOL Ok() {
  lastError = BASS_OK;
  return 1;
}

EM_JS(double, JsTrackSeconds, (const char* path), { return Module.webAudio.trackSeconds(UTF8ToString(path)); });
EM_JS(void, JsPlay, (int restart), { Module.webAudio.play(restart != 0); });
EM_JS(void, JsStop, (), { Module.webAudio.stop(); });
EM_JS(void, JsMasterVolume, (double v), { Module.webAudio.masterVolume(v); });
EM_JS(void, JsSlide, (double rate, double volume, int stopAtEnd, double seconds),
      { Module.webAudio.slide(rate, volume, stopAtEnd != 0, seconds); });
EM_JS(int, JsSliding, (), { return Module.webAudio.sliding(); });
EM_JS(void, JsWait, (double seconds), { Module.webAudio.wait(seconds); });
EM_JS(void, JsClose, (), { Module.webAudio.close(); });

}  // namespace

void WebAudioWait(uint32_t milliseconds) { JsWait(milliseconds / 1000.0); }

DWORD BASS_GetVersion() { return BASS_VERSION; }

BOOL BASS_Init(int, DWORD, DWORD, HWND, const void*) {
  if (initialised) return Fail(BASS_ERROR_ALREADY);
  initialised = true;
  return Ok();
}

BOOL BASS_Free() {
  if (!initialised) return Fail(BASS_ERROR_INIT);
  JsClose();
  initialised = streamLoaded = false;
  return Ok();
}

int BASS_ErrorGetCode() { return lastError; }

BOOL BASS_SetVolume(DWORD volume) {
  if (!initialised) return Fail(BASS_ERROR_INIT);
  if (volume > 100) return Fail(BASS_ERROR_ILLPARAM);
  JsMasterVolume(volume / 100.0);
  return Ok();
}

BOOL BASS_Stop() {
  if (!initialised) return Fail(BASS_ERROR_INIT);
  JsStop();
  return Ok();
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD, QWORD, DWORD) {
  if (!initialised) return Fail(BASS_ERROR_INIT);
  if (mem || file == nullptr) return Fail(BASS_ERROR_ILLPARAM);
  if (streamLoaded) return Fail(BASS_ERROR_NOCHANNEL);
  trackSeconds = JsTrackSeconds(static_cast<const char*>(file));
  if (trackSeconds < 0) return Fail(BASS_ERROR_FILEOPEN);
  streamLoaded = true;
  Ok();
  return STREAM_HANDLE;
}

QWORD BASS_StreamGetLength(HSTREAM handle) {
  if (handle != STREAM_HANDLE || !streamLoaded) return Fail(BASS_ERROR_HANDLE);
  Ok();
  return static_cast<QWORD>(trackSeconds * TRACK_RATE + 0.5) * 4;  // 16-bit stereo frames
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD) {
  if (handle != STREAM_HANDLE || !streamLoaded) return Fail(BASS_ERROR_HANDLE);
  JsPlay(flush);  // the soundtrack always loops, as the player asks
  return Ok();
}

HMUSIC BASS_MusicLoad(BOOL, const void*, QWORD, DWORD, DWORD, DWORD) { return Fail(BASS_ERROR_FORMAT); }
// The page fetches the soundtrack itself: no file is read here, so there is never a file problem.
const char* BassLastFileProblem() { return ""; }
// The output is the page's Web Audio context, which BASS_Init always "opens".
const char* BassLastDeviceProblem() { return ""; }
DWORD BASS_MusicGetLength(HMUSIC, BOOL) { return Fail(BASS_ERROR_HANDLE); }
int BASS_MusicGetVolume(HMUSIC, DWORD) {
  Fail(BASS_ERROR_HANDLE);
  return -1;
}
BOOL BASS_MusicPlay(HMUSIC) { return Fail(BASS_ERROR_HANDLE); }

// The end of a looping stream is never reached in the page: nothing to report.
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD, SYNCPROC proc, void*) {
  if (handle != STREAM_HANDLE || !streamLoaded) return Fail(BASS_ERROR_HANDLE);
  if (type != BASS_SYNC_END || proc == nullptr) return Fail(BASS_ERROR_ILLPARAM);
  Ok();
  return 1;
}

double BASS_ChannelBytes2Seconds(DWORD, QWORD bytes) { return static_cast<double>(bytes) / (TRACK_RATE * 4); }

BOOL BASS_ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD milliseconds) {
  if (handle != STREAM_HANDLE || !streamLoaded) return Fail(BASS_ERROR_HANDLE);
  if ((freq >= 0 && (freq < 100 || freq > 200000)) || volume > 100 || (volume < 0 && volume != BASS_SLIDE_KEEP &&
                                                                       volume != BASS_SLIDE_FADE_STOP))
    return Fail(BASS_ERROR_ILLPARAM);
  (void)pan;  // the soundtrack is not panned
  const double rate = freq >= 0 ? freq / TRACK_RATE : -1.0;
  const double gain = volume >= 0 ? volume / 100.0 : volume == BASS_SLIDE_FADE_STOP ? 0.0 : -1.0;
  JsSlide(rate, gain, volume == BASS_SLIDE_FADE_STOP, milliseconds / 1000.0);
  return Ok();
}

DWORD BASS_ChannelIsSliding(DWORD handle) {
  if (handle != STREAM_HANDLE || !streamLoaded) return Fail(BASS_ERROR_HANDLE);
  Ok();
  return static_cast<DWORD>(JsSliding());
}
