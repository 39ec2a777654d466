// Shared state of the audio library: the channel slots, the command queue from the calling
// thread to the mixer, and the decoders, which parse from bytes so that tests and fuzzers
// can call them without files or a device.
//
// Threads. The calling thread (the program's main thread) loads tracks and posts commands;
// the mixer (SDL's audio thread, or the caller of BassRenderOffline) applies them at the
// start of each mix and owns every `Voice`. A slot's `Track` is written before its attach
// command is posted and never changes until BASS_Free, which closes the device first.
// The mixer publishes each voice's state in atomics; it stores the state a command leaves
// before it advances the queue's tail, so a caller that has seen the tail pass its command
// reads that state or a later one. A stream's decoder thread writes only the part of its
// track's buffer above the ready count it publishes (see Track); the mixer reads only below.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/bass.h"

namespace bass {

constexpr int MAX_CHANNELS = 32;
constexpr int MAX_SYNCS = 4;
// A module can repeat for hours (one 880-byte file of the test corpus reports 20 minutes);
// decoding stops here, which costs at most 106 MB at 44.1 kHz.
constexpr uint32_t MAX_DECODE_SECONDS = 600;
constexpr uint32_t COMMAND_CAPACITY = 256;  // a power of two: head and tail wrap freely
constexpr int MIX_BLOCK = 512;              // frames mixed per pass through the voices
constexpr uint32_t MIN_FREQ = 100;
constexpr uint32_t MAX_FREQ = 200000;

enum ChannelKind : uint8_t { KIND_ANY = 0, KIND_STREAM = 1, KIND_MODULE = 2 };

// Leaves the elements of a resize uninitialised: a stream's buffer is sized to its whole
// length at load, and its pages are first touched by the decoder that fills them (on its
// own thread), not by zeroing on the loading thread.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using SampleBuffer = std::vector<int16_t, UninitialisedAllocator<int16_t>>;

// A stream's decoding on its own thread (bass_decode.cpp). Destroying it stops the decoder
// at its next block and joins the thread.
struct MpegDecoding;
struct MpegDecodingDeleter {
  void operator()(MpegDecoding* decoding) const;
};

// A decoded track: interleaved 16-bit stereo frames at `rate` Hz.
//
// A stream is decoded in the background: `frames` (its exact length) and `samples` (sized
// to it) are set at load, and `decoding` fills the samples in order, publishing how many
// frames are ready with a release store. Readers take ReadyFrames() with an acquire load
// and read only below it. The decoder writes through the buffer's address, which a move of
// the track keeps; `decoding` is declared first so that assigning over a track, like
// destroying one, stops and joins its decoder before the buffer is released.
struct Track {
  std::unique_ptr<MpegDecoding, MpegDecodingDeleter> decoding;  // null once decoded
  SampleBuffer samples;
  uint32_t frames = 0;
  uint32_t rate = 0;
  int channels = 0;  // a module's channel count
  int orders = 0;    // a module's order count

  Track() = default;
  Track(Track&&) = default;
  Track& operator=(Track&&) = default;
  ~Track() { decoding.reset(); }
  // Frames of `samples` that hold decoded audio: `frames` unless a decoder still runs.
  uint32_t ReadyFrames() const;
  // Returns once every frame is decoded (joins the decoder). Only the thread that owns the
  // track calls it: the loading thread, or the offline renderer.
  void FinishDecoding();
};

// One attribute moving linearly towards `target`, `step` per output frame.
struct Slide {
  float step = 0.0f;
  float target = 0.0f;
  uint32_t remaining = 0;  // output frames left; 0 = not sliding
};

struct SyncEntry {
  SYNCPROC proc = nullptr;
  void* user = nullptr;
  HSYNC handle = 0;
};

// Mixer-owned playback state of one channel.
struct Voice {
  bool attached = false;
  bool playing = false;
  bool loop = false;
  bool stopAtFadeEnd = false;  // a volume fade-out stops the channel when it ends
  uint64_t position = 0;       // 32.32 fixed point, in frames of the track
  float freq = 44100.0f;       // playback rate, Hz
  float volume = 1.0f;         // 0..1
  float pan = 0.0f;            // -1 (left) .. 1 (right)
  Slide freqSlide;
  Slide volumeSlide;
  Slide panSlide;
  SyncEntry syncs[MAX_SYNCS];
  int syncCount = 0;
};

struct ChannelSlot {
  DWORD handle = 0;
  ChannelKind kind = KIND_ANY;
  Track track;
  int syncCount = 0;  // caller-side count of registered syncs
  Voice voice;
  std::atomic<uint32_t> publishedActive{0};
  std::atomic<uint32_t> publishedSliding{0};  // BASS_SLIDING_* bits
  std::atomic<uint64_t> publishedPosition{0};  // frames
};

enum CommandType : uint8_t { CMD_ATTACH, CMD_PLAY, CMD_SLIDE, CMD_SET_POSITION, CMD_ADD_SYNC, CMD_STOP_ALL };

struct Command {
  CommandType type = CMD_ATTACH;
  int slot = 0;
  bool restart = false;  // CMD_PLAY
  bool loop = false;     // CMD_PLAY
  int freq = BASS_SLIDE_KEEP;  // CMD_SLIDE: the call's arguments, checked
  int volume = BASS_SLIDE_KEEP;
  int pan = BASS_SLIDE_KEEP_PAN;
  uint32_t frames = 0;   // CMD_SLIDE: duration in output frames
  uint64_t position = 0;  // CMD_SET_POSITION: frames
  SyncEntry sync;        // CMD_ADD_SYNC
};

struct Library {
  bool initialised = false;
  SDL_AudioDeviceID device = 0;  // 0 = rendering offline
  uint32_t mixRate = 44100;
  ChannelSlot slots[MAX_CHANNELS];
  int slotCount = 0;        // slots handed out since BASS_Init (caller side)
  uint32_t serial = 0;      // makes handles of earlier loads and inits invalid
  HSYNC nextSync = 0;
  Command queue[COMMAND_CAPACITY];
  std::atomic<uint32_t> queueHead{0};  // written by the caller
  std::atomic<uint32_t> queueTail{0};  // written by the mixer
  std::atomic<uint32_t> masterVolume{100};
  float masterGain = 1.0f;  // mixer side, ramps towards masterVolume / 100
  // Output frames in which a playing stream reached samples its decoder had not written yet
  // and played silence instead (the real-time mixer never waits; decoding runs about 20
  // times faster than playback, so this stays 0 unless the machine starves the decoder).
  std::atomic<uint64_t> undecodedFrames{0};
};

// Never destroyed: the process-wide player fades out and releases the library from its own
// destructor, which may run after every other static object of the program is gone.
extern Library& library;

void SetError(int code);
// The slot of a live handle of the given kind, or nullptr with BASS_ERROR_INIT/HANDLE set.
ChannelSlot* FindChannel(DWORD handle, ChannelKind kind);
// Queues a command for the mixer; waits while the queue is full.
void PostCommand(const Command& command);
// Returns once the mixer has applied every command posted so far.
void SyncWithMixer();

// Mixer (bass_mixer.cpp): applies queued commands, then mixes `frames` stereo frames.
void Mix(int16_t* out, int frames);
void ApplyCommands();

// Decoders (bass_decode.cpp). Each returns BASS_OK or an error code.
// True when the bytes are MPEG audio: after any ID3v2 tags, a chain of consecutive valid
// frame headers (four, or fewer that run cleanly to the end of the data), or a chain of four
// that starts within the first 4096 bytes. `start` receives the offset of its first frame.
bool IsMpegAudio(const uint8_t* data, size_t size, size_t* start);
// Decodes a stream completely before it returns.
int DecodeMpeg(const uint8_t* data, size_t size, Track* track);
// Checks and starts decoding a stream: on BASS_OK the track has its rate, its exact length
// and its first samples, and the rest is decoded on a thread of its own (track->decoding).
// The checks that refuse a stream are all made here, before it returns. storage, when not
// null, holds data (a file read whole) and is taken over by the decoding; otherwise the
// decoding copies the bytes it reads.
int StartMpegDecoding(const uint8_t* data, size_t size, std::vector<uint8_t>* storage, Track* track);
// rate: the rate to render at; ramp: libopenmpt's volume ramping on (its default) or off;
// maxSeconds: where rendering stops (the fuzzer renders only the first seconds).
int DecodeModule(const uint8_t* data, size_t size, uint32_t rate, bool ramp, Track* track,
                 uint32_t maxSeconds = MAX_DECODE_SECONDS);

}  // namespace bass
