// Channels: loading streams and modules by path or from memory, their lengths, playing,
// syncs, attribute slides and the queries the program makes of them.
//
// A handle is (serial << 8) | (slot + 1): the serial grows with every load and never
// repeats, so a handle of an earlier load or an earlier BASS_Init is refused.
#include <cstdio>
#include <string>
#include <utility>

#include "platform/bass.h"
#include "platform/bass_internal.h"
#include "platform/read_file.h"

namespace bass {

// Turns files and memory blocks into channels and steers them for the caller, while the mixer does
// the playing. A load runs through ReadSource, a decoder and AddChannel, which fills a slot and
// returns its handle. Later calls resolve that handle with FindChannel, which sets the error
// itself, so they just return their failure value. Changes to playback travel to the mixer through
// PostCommand; position, activity and sliding come back from published atomics after
// SyncWithMixer. All of it shares `library`, so BASS_Init has to come first.
ChannelSlot* FindChannel(DWORD handle, ChannelKind kind) {
  if (!library.initialised) {
    SetError(BASS_ERROR_INIT);
    return nullptr;
  }
  const int index = static_cast<int>(handle & 0xFF) - 1;
  if (index < 0 || index >= library.slotCount || library.slots[index].handle != handle ||
      (kind != KIND_ANY && library.slots[index].kind != kind)) {
    SetError(BASS_ERROR_HANDLE);
    return nullptr;
  }
  return &library.slots[index];
}

namespace {

// The bytes a load call names: a view of the caller's memory, or a file read whole.
struct Source {
  std::vector<uint8_t> file;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

thread_local std::string lastFileProblem;

// Memory is used exactly as the caller describes it, with no bounds to check against. For a file,
// a length of 0 or one past the end means "up to the end": with 1000 bytes, offset 200 and length
// 900 give 800.
int ReadSource(bool mem, const void* file, QWORD offset, QWORD length, Source* source) {
  lastFileProblem.clear();
  if (file == nullptr) {
    return BASS_ERROR_FILEOPEN;
  }
  if (mem) {
    source->data = static_cast<const uint8_t*>(file) + offset;
    source->size = static_cast<size_t>(length);
    return BASS_OK;
  }
  if (!ReadWholeFile(static_cast<const char*>(file), static_cast<int64_t>(BASS_MAX_FILE_BYTES), &source->file,
                     &lastFileProblem)) {
    return BASS_ERROR_FILEOPEN;
  }
  // Checked before the subtraction below, which is unsigned and would wrap to a huge count.
  if (offset > source->file.size()) {
    return BASS_ERROR_FILEOPEN;
  }
  QWORD count = source->file.size() - offset;
  if (length != 0 && length < count) {
    count = length;
  }
  source->data = source->file.data() + offset;
  source->size = static_cast<size_t>(count);
  return BASS_OK;
}

// Takes the next slot for the track and hands it to the mixer; 0 with the error set if none is left.
DWORD AddChannel(ChannelKind kind, Track* track) {
  if (library.slotCount >= MAX_CHANNELS) {
    SetError(BASS_ERROR_NOCHANNEL);
    return 0;
  }
  // Slots are handed out in order and come back only when ResetState zeroes the count.
  const int index = library.slotCount++;
  ChannelSlot& slot = library.slots[index];
  // The serial keeps 24 bits so that it fits above the slot byte, and skips 0 when it wraps.
  // Serial 1 in slot 0 gives handle 0x101, which FindChannel takes apart again.
  library.serial = (library.serial + 1) & 0xFFFFFF;
  if (library.serial == 0) {
    library.serial = 1;
  }
  slot.handle = (library.serial << 8) | static_cast<DWORD>(index + 1);
  slot.kind = kind;
  // A decoder thread may still be writing into the sample buffer through a raw pointer; moving the
  // track keeps that buffer where it is.
  slot.track = std::move(*track);
  slot.syncCount = 0;
  Command command;
  command.type = CMD_ATTACH;
  command.slot = index;
  // Posted last: the mixer may act on the slot as soon as the command is queued, so every field
  // must be set by now.
  PostCommand(command);
  SetError(BASS_OK);
  return slot.handle;
}

BOOL PostPlay(ChannelSlot* slot, bool restart, bool loop) {
  Command command;
  command.type = CMD_PLAY;
  command.slot = static_cast<int>(slot - library.slots);
  command.restart = restart;
  command.loop = loop;
  PostCommand(command);
  SetError(BASS_OK);
  return 1;
}

}  // namespace

}  // namespace bass

using namespace bass;

// The text belongs to the calling thread, and the pointer holds only until that thread's next
// load.
const char* BassLastFileProblem() { return lastFileProblem.c_str(); }

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD /*flags*/) {
  if (!library.initialised) {
    SetError(BASS_ERROR_INIT);
    return 0;
  }
  Source source;
  int result = ReadSource(mem != 0, file, offset, length, &source);
  size_t start = 0;
  if (result == BASS_OK && !IsMpegAudio(source.data, source.size, &start)) {
    result = BASS_ERROR_FORMAT;
  }
  Track track;
  if (result == BASS_OK) {
    // A file's bytes are handed over to the decoder thread without a copy; null marks the caller's
    // memory, which is copied. `source` must not be read after this call.
    result = StartMpegDecoding(source.data + start, source.size - start,
                               source.file.empty() ? nullptr : &source.file, &track);
  }
  if (result != BASS_OK) {
    SetError(result);
    return 0;
  }
  return AddChannel(KIND_STREAM, &track);
}

QWORD BASS_StreamGetLength(HSTREAM handle) {
  const ChannelSlot* slot = FindChannel(handle, KIND_STREAM);
  if (slot == nullptr) {
    return static_cast<QWORD>(-1);
  }
  SetError(BASS_OK);
  // The frame count is fixed at load, so this is the full length even while decoding still runs.
  // It is widened before the multiplication so that the product cannot wrap at 32 bits.
  return QWORD{slot->track.frames} * 4;
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags) {
  ChannelSlot* slot = FindChannel(handle, KIND_STREAM);
  if (slot == nullptr) {
    return 0;
  }
  return PostPlay(slot, flush != 0, (flags & BASS_SAMPLE_LOOP) != 0);
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq) {
  if (!library.initialised) {
    SetError(BASS_ERROR_INIT);
    return 0;
  }
  if (freq != 0 && (freq < 8000 || freq > 192000)) {
    SetError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  Source source;
  int result = ReadSource(mem != 0, file, offset, length, &source);
  Track track;
  if (result == BASS_OK) {
    // A freq of 0 renders at the mixer's own rate. The module is fully rendered on return, so
    // `source` may go.
    result = DecodeModule(source.data, source.size, freq != 0 ? freq : library.mixRate,
                          (flags & BASS_MUSIC_RAMP) != 0, &track);
  }
  if (result != BASS_OK) {
    SetError(result);
    return 0;
  }
  return AddChannel(KIND_MODULE, &track);
}

DWORD BASS_MusicGetLength(HMUSIC handle, BOOL playlen) {
  const ChannelSlot* slot = FindChannel(handle, KIND_MODULE);
  if (slot == nullptr) {
    return static_cast<DWORD>(-1);
  }
  SetError(BASS_OK);
  // With playlen the result is bytes of 16-bit stereo, otherwise the number of orders.
  return playlen != 0 ? slot->track.frames * 4u : static_cast<DWORD>(slot->track.orders);
}

int BASS_MusicGetVolume(HMUSIC handle, DWORD channel) {
  const ChannelSlot* slot = FindChannel(handle, KIND_MODULE);
  if (slot == nullptr) {
    return -1;
  }
  if (channel >= static_cast<DWORD>(slot->track.channels)) {
    SetError(BASS_ERROR_ILLPARAM);
    return -1;
  }
  SetError(BASS_OK);
  // The same value for each channel the module has; only the index is checked.
  return 100;
}

BOOL BASS_MusicPlay(HMUSIC handle) {
  ChannelSlot* slot = FindChannel(handle, KIND_MODULE);
  if (slot == nullptr) {
    return 0;
  }
  return PostPlay(slot, false, false);
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD /*param*/, SYNCPROC proc, void* user) {
  ChannelSlot* slot = FindChannel(handle, KIND_ANY);
  if (slot == nullptr) {
    return 0;
  }
  // syncCount is kept on the caller's side, so a full slot is refused here without asking the
  // mixer.
  if (type != BASS_SYNC_END || proc == nullptr || slot->syncCount >= MAX_SYNCS) {
    SetError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  ++slot->syncCount;
  Command command;
  command.type = CMD_ADD_SYNC;
  command.slot = static_cast<int>(slot - library.slots);
  command.sync.proc = proc;
  command.sync.user = user;
  command.sync.handle = ++library.nextSync;
  PostCommand(command);
  SetError(BASS_OK);
  return command.sync.handle;
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD bytes) {
  const ChannelSlot* slot = FindChannel(handle, KIND_ANY);
  if (slot == nullptr) {
    return -1.0;
  }
  SetError(BASS_OK);
  // 4 bytes per frame: 16-bit samples, two channels.
  return static_cast<double>(bytes) / (4.0 * slot->track.rate);
}

BOOL BASS_ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD milliseconds) {
  ChannelSlot* slot = FindChannel(handle, KIND_ANY);
  if (slot == nullptr) {
    return 0;
  }
  const bool freqOk = freq == BASS_SLIDE_KEEP || freq > 0;
  const bool volumeOk = volume == BASS_SLIDE_KEEP || volume == BASS_SLIDE_FADE_STOP || (volume >= 0 && volume <= 100);
  const bool panOk = pan == BASS_SLIDE_KEEP_PAN || (pan >= -100 && pan <= 100);
  if (!freqOk || !volumeOk || !panOk) {
    SetError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  Command command;
  command.type = CMD_SLIDE;
  command.slot = static_cast<int>(slot - library.slots);
  command.freq = freq;
  // Only a real frequency is clamped; BASS_SLIDE_KEEP has to reach the mixer unchanged.
  if (freq > 0) {
    command.freq = freq < static_cast<int>(MIN_FREQ) ? MIN_FREQ : (freq > static_cast<int>(MAX_FREQ) ? MAX_FREQ : freq);
  }
  command.volume = volume;
  command.pan = pan;
  // The duration is counted in mixer frames: 10 ms at 44100 is 441. The product needs 64 bits,
  // since at that rate 32 would overflow after about 97 seconds.
  command.frames = static_cast<uint32_t>(uint64_t{milliseconds} * library.mixRate / 1000);
  PostCommand(command);
  SetError(BASS_OK);
  return 1;
}

DWORD BASS_ChannelIsSliding(DWORD handle) {
  ChannelSlot* slot = FindChannel(handle, KIND_ANY);
  if (slot == nullptr) {
    return 0;
  }
  // Lets the commands already posted take effect first, so a slide started just before is seen.
  // With a device the wait is bounded, and after a timeout the last published value is returned.
  SyncWithMixer();
  SetError(BASS_OK);
  return slot->publishedSliding.load(std::memory_order_relaxed);
}

DWORD BASS_ChannelIsActive(DWORD handle) {
  ChannelSlot* slot = FindChannel(handle, KIND_ANY);
  if (slot == nullptr) {
    // Looks the same as a channel that has stopped; only the error code tells them apart.
    return BASS_ACTIVE_STOPPED;
  }
  SyncWithMixer();
  SetError(BASS_OK);
  return slot->publishedActive.load(std::memory_order_relaxed);
}

QWORD BASS_ChannelGetPosition(DWORD handle) {
  ChannelSlot* slot = FindChannel(handle, KIND_ANY);
  if (slot == nullptr) {
    return static_cast<QWORD>(-1);
  }
  SyncWithMixer();
  SetError(BASS_OK);
  return slot->publishedPosition.load(std::memory_order_relaxed) * 4;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD bytes) {
  ChannelSlot* slot = FindChannel(handle, KIND_ANY);
  if (slot == nullptr) {
    return 0;
  }
  // Division drops a partial frame, and the very end is allowed: in a track of 1000 frames, 4003
  // bytes passes as frame 1000 and 4004 is refused. The limit is the full length, not what has
  // been decoded so far.
  if (bytes / 4 > slot->track.frames) {
    SetError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  Command command;
  command.type = CMD_SET_POSITION;
  command.slot = static_cast<int>(slot - library.slots);
  command.position = bytes / 4;
  PostCommand(command);
  SetError(BASS_OK);
  return 1;
}
