// The audio library the music player and the timeline call, in the shape they call it:
// 32-bit handles, results as BOOL/DWORD, an error code kept per thread.
//
// Output is SDL2 audio at the rate given to BASS_Init, 16-bit stereo. Every track becomes
// 16-bit stereo at its own rate in memory: a module is rendered whole when it is loaded
// (libopenmpt); a stream (MPEG audio, libmpg123) is checked, measured exactly and started at
// load, and decoded on a thread of its own from there, about 20 times faster than it plays.
// Lengths are exact from the load on, and the mixer, which runs in SDL's audio callback,
// never allocates, reads a file or waits for a decoder: samples not decoded yet play as
// silence. Offline (device 0) rendering waits for the decoders instead, so its mix is the
// same on every run. BASS_Free stops and joins a decoder still running.
// Calls from the program reach the mixer through a lock-free command queue.
//
// Device numbers for BASS_Init: -1 and 1 the default output device, n >= 2 SDL's output
// device n - 1, and 0 no device at all: nothing plays by itself, and BassRenderOffline
// produces what a device would have been given (the capture tool and the tests use it).
// With device 0 every call and the rendering must come from one thread at a time.
#pragma once

#include <cstdint>

#include "platform/win32.h"

using BOOL = int;
using DWORD = uint32_t;
using QWORD = uint64_t;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HSYNC = DWORD;

// The interface version this library implements.
constexpr DWORD BASS_VERSION = 2;

// Load flags. Lengths are always measured at load, so both PRESCAN flags only state what
// the caller relies on: an exact length.
constexpr DWORD BASS_SAMPLE_LOOP = 0x4;          // play a stream again from its start at its end
constexpr DWORD BASS_MUSIC_RAMP = 0x400;         // ramp volume changes inside a module (no clicks)
constexpr DWORD BASS_MUSIC_PRESCAN = 0x8000;     // module length measured at load
constexpr DWORD BASS_STREAM_PRESCAN = 0x20000;   // stream length measured at load

// Sync types: only the end of a track is reported.
constexpr DWORD BASS_SYNC_END = 2;

// Special values of BASS_ChannelSlideAttributes.
constexpr int BASS_SLIDE_KEEP = -1;          // frequency or volume: leave alone
constexpr int BASS_SLIDE_FADE_STOP = -2;     // volume: fade to 0, then stop the channel
constexpr int BASS_SLIDE_KEEP_PAN = -101;    // pan: leave alone

// Bits of BASS_ChannelIsSliding's result.
constexpr DWORD BASS_SLIDING_FREQ = 1;
constexpr DWORD BASS_SLIDING_VOL = 2;
constexpr DWORD BASS_SLIDING_PAN = 4;

// Results of BASS_ChannelIsActive.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;

// Error codes of BASS_ErrorGetCode.
enum : int {
  BASS_OK = 0,
  BASS_ERROR_INIT = 1,       // BASS_Init has not succeeded
  BASS_ERROR_ALREADY = 2,    // BASS_Init called twice
  BASS_ERROR_DEVICE = 3,     // the output device cannot be opened
  BASS_ERROR_FILEOPEN = 4,   // the file cannot be read
  BASS_ERROR_FORMAT = 5,     // not MPEG audio (streams) or not a module libopenmpt reads
  BASS_ERROR_HANDLE = 6,     // not a handle of the right kind
  BASS_ERROR_ILLPARAM = 7,   // a parameter out of range
  BASS_ERROR_NOCHANNEL = 8,  // every channel slot is taken
  BASS_ERROR_MEMORY = 9,     // the decoded track does not fit in memory
};

// Called on the audio thread (or the rendering thread without a device) when a channel
// reaches its end, also each time a looping stream wraps.
using SYNCPROC = void (*)(HSYNC handle, DWORD channel, DWORD data, void* user);

DWORD BASS_GetVersion();
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window, const void* classId);
BOOL BASS_Free();
int BASS_ErrorGetCode();

// Master volume 0..100, linear in amplitude (50 halves it); changes ramp over about 6 ms.
BOOL BASS_SetVolume(DWORD volume);
int BASS_GetVolume();
// Stops every channel (each keeps its position; playing it again resumes it). Slides keep
// running, so a fade started after a stop still ends.
BOOL BASS_Stop();

// `file` is a path, or with mem TRUE the address of `length` bytes (copied at once).
// Path: offset skips bytes at the start, length 0 reads to the end.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
QWORD BASS_StreamGetLength(HSTREAM handle);
// flush TRUE restarts from the start; BASS_SAMPLE_LOOP in flags loops the stream.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);

// freq 0 renders the module at the output rate.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq);
// playlen TRUE: length in bytes of decoded output; FALSE: the number of orders.
DWORD BASS_MusicGetLength(HMUSIC handle, BOOL playlen);
// 100 for each of the module's channels (their volumes are the module's own), -1 past the last.
int BASS_MusicGetVolume(HMUSIC handle, DWORD channel);
BOOL BASS_MusicPlay(HMUSIC handle);

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC proc, void* user);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD bytes);
// freq: playback rate in Hz (100..200000; the track's own rate plays it as recorded; lower
// plays slower and lower, like a slowing tape). volume 0..100, pan -100 (left)..100 (right).
// Each attribute slides linearly over `milliseconds` of output, independently of the others.
BOOL BASS_ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD milliseconds);
// Non-zero (BASS_SLIDING_* bits) while a slide of the channel runs.
DWORD BASS_ChannelIsSliding(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
// Play position in bytes of decoded output; setting it keeps the channel playing or not.
QWORD BASS_ChannelGetPosition(DWORD handle);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD bytes);

// A file a load call reads must be a regular file of at most this size (the show's soundtrack
// is 2.2 MB); it is opened without blocking, so a FIFO is refused instead of waited on.
constexpr QWORD BASS_MAX_FILE_BYTES = QWORD{64} << 20;
// Why the last load call of this thread could not read its file ("is a FIFO, not a regular
// file", "file of N bytes is larger than the limit of M bytes", "cannot open: ..."), or "" when
// it read the file (or was given memory).
const char* BassLastFileProblem();
// Why the last BASS_Init could not open its device: the audio driver SDL used (or was asked
// for) and SDL's reason, as `audio driver "alsa": ALSA: Couldn't open audio device: No such
// file or directory`; "" after a BASS_Init that opened one.
const char* BassLastDeviceProblem();

// Without a device (BASS_Init device 0): mixes `frames` stereo frames into `out`
// (2 * frames values), advancing every channel and slide as a device would. FALSE if the
// library is not initialised or a device is open.
BOOL BassRenderOffline(int16_t* out, int frames);
