// The soundtrack's player: loads it as a stream or, failing that, as a tracker module,
// plays it (a stream loops), and at the end of the show winds it down like a stopping tape
// and releases the audio library.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct MusicPlayer {
  uint32_t module = 0;         // the loaded module's handle, 0 when none
  uint32_t stream = 0;         // the loaded stream's handle; when non-zero, the channel played
  int32_t lengthSeconds = 0;   // track length, whole seconds (truncated)
  uint64_t lengthBytes = 0;    // track length in bytes of decoded 16-bit stereo output
  int32_t channelCount = 0;    // channels of a loaded module
  std::atomic<int32_t> playing{0};  // 1 from Load on, 0 once the track has reached its end

  MusicPlayer() = default;
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;
  ~MusicPlayer();

  // Opens the default output device at 44100 Hz and loads the file at path; a device that
  // cannot be opened or a file that cannot be played ends the process through Fail, after one
  // line on stderr that names the file and what is wrong with it.
  void Load(const char* path);
  // The loading behind Load, which never ends the process: false with *failure the text Fail
  // prints ("Can't initialize device", "Can't play the file") and *detail the line for stderr
  // (`<program>: cannot play the soundtrack "<name>" in <folder>: <reason>`, or `<program>: no
  // sound device could be opened (<driver and reason>); ...SDL_AUDIODRIVER=dummy`). The file
  // must be a regular file of at most BASS_MAX_FILE_BYTES; it is never waited on.
  bool TryLoad(const char* path, const char** failure, std::string* detail);
  // One line on stderr when the loaded track (from path) ends before `seconds`, the music the
  // show needs: a file cut short or damaged decodes only as far as it goes. The show plays on
  // with what there is (a stream repeats). Nothing when the length is unknown.
  void WarnIfEndsBefore(const char* path, double seconds) const;
  void Play();
  // Slides the playback rate down to 1000 Hz over 500 ms; 300 ms in, fades the volume out
  // over 200 ms; returns when both slides have ended, after releasing the library.
  void FadeOutAndFree();
  // The same fade, waiting through `wait` (milliseconds): without a device the offline
  // renderer passes a function that mixes that much audio, which is what moves the slides.
  void FadeOutAndFree(const std::function<void(uint32_t milliseconds)>& wait);
  // Prints "Error(<library error code>): <message>" on stdout, releases the library and
  // ends the process with status 1.
  [[noreturn]] void Fail(const char* message);

  // The end-of-track notification, called on the audio thread: clears music.playing.
  static void OnTrackEnd(uint32_t handle, uint32_t channel, uint32_t data, void* user);
};

// The process-wide player.
extern MusicPlayer music;
// The output device Load opens: 1 the default device; the capture tool and the show tests
// set 0 (no device: the soundtrack is mixed offline, frame by frame).
extern int musicOutputDevice;
