// The library's life cycle and output: device opening over SDL2, release, master volume,
// stop, the error code, offline rendering, and the command queue between the caller and
// the mixer.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/bass.h"
#include "platform/bass_internal.h"

namespace bass {

Library& library = *new Library();

namespace {

thread_local int lastError = BASS_OK;
std::string lastDeviceProblem;

void NoteDeviceProblem(const char* driver) {
  lastDeviceProblem = std::string("audio driver \"") + (driver && *driver ? driver : "(none)") + "\": " + SDL_GetError();
}

void IgnoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                       const char* /*format*/, ...) {}

// ALSA's library prints a line of its own for each step of its configuration that fails (eight
// on a machine without a sound card) before SDL reports the failure; the player's one line
// says what matters, so those are turned off. The library is the one SDL loaded at run time:
// looked up by name, never loaded or linked here.
void QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaMessage);
  dlclose(alsa);
}

// 1024 frames at 44.1 kHz: 23 ms between mixes, the latency of a volume change or a stop.
constexpr Uint16 DEVICE_BUFFER_FRAMES = 1024;
// How long a query waits for the audio thread before it answers with what it has.
constexpr Uint32 SYNC_TIMEOUT_MS = 2000;

void SDLCALL AudioCallback(void* /*user*/, Uint8* stream, int length) {
  Mix(reinterpret_cast<int16_t*>(stream), length / 4);
}

void ResetState() {
  for (ChannelSlot& slot : library.slots) {
    slot.handle = 0;
    slot.kind = KIND_ANY;
    slot.track = Track();
    slot.syncCount = 0;
    slot.voice = Voice();
    slot.publishedActive.store(0);
    slot.publishedSliding.store(0);
    slot.publishedPosition.store(0);
  }
  library.slotCount = 0;
  library.queueHead.store(0);
  library.queueTail.store(0);
  library.masterVolume.store(100);
  library.masterGain = 1.0f;
  library.undecodedFrames.store(0);
}

}  // namespace

void SetError(int code) { lastError = code; }

void PostCommand(const Command& command) {
  uint32_t head = library.queueHead.load(std::memory_order_relaxed);
  while (head - library.queueTail.load(std::memory_order_acquire) >= COMMAND_CAPACITY) {
    if (library.device == 0) {
      ApplyCommands();  // offline: the caller is the mixer's only thread
    } else {
      SDL_Delay(1);
    }
  }
  library.queue[head % COMMAND_CAPACITY] = command;
  library.queueHead.store(head + 1, std::memory_order_release);
}

void SyncWithMixer() {
  if (library.device == 0) {
    ApplyCommands();
    return;
  }
  const uint32_t head = library.queueHead.load(std::memory_order_relaxed);
  const Uint32 start = SDL_GetTicks();
  while (static_cast<int32_t>(library.queueTail.load(std::memory_order_acquire) - head) < 0) {
    if (SDL_GetTicks() - start > SYNC_TIMEOUT_MS) {
      return;
    }
    SDL_Delay(1);
  }
}

}  // namespace bass

using namespace bass;

DWORD BASS_GetVersion() { return BASS_VERSION; }

const char* BassLastDeviceProblem() { return lastDeviceProblem.c_str(); }

BOOL BASS_Init(int device, DWORD freq, DWORD /*flags*/, HWND /*window*/, const void* /*classId*/) {
  if (library.initialised) {
    SetError(BASS_ERROR_ALREADY);
    return 0;
  }
  if (device < -1 || freq < 8000 || freq > 192000) {
    SetError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  SDL_AudioDeviceID opened = 0;
  if (device != 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      NoteDeviceProblem(std::getenv("SDL_AUDIODRIVER"));
      SetError(BASS_ERROR_DEVICE);
      return 0;
    }
    QuietAlsa();
    const char* name = nullptr;
    if (device >= 2) {
      name = SDL_GetAudioDeviceName(device - 1, 0);
    }
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = static_cast<int>(freq);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = DEVICE_BUFFER_FRAMES;
    wanted.callback = AudioCallback;
    SDL_AudioSpec obtained;
    if (device < 2 || name != nullptr) {
      // No changes allowed: SDL converts to whatever the hardware takes.
      opened = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    }
    if (opened == 0) {
      NoteDeviceProblem(SDL_GetCurrentAudioDriver());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      SetError(BASS_ERROR_DEVICE);
      return 0;
    }
  }
  lastDeviceProblem.clear();
  ResetState();
  library.mixRate = freq;
  library.device = opened;
  library.initialised = true;
  if (opened != 0) {
    SDL_PauseAudioDevice(opened, 0);
  }
  SetError(BASS_OK);
  return 1;
}

BOOL BASS_Free() {
  if (!library.initialised) {
    SetError(BASS_ERROR_INIT);
    return 0;
  }
  if (library.device != 0) {
    SDL_CloseAudioDevice(library.device);  // returns once the audio thread has stopped
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    library.device = 0;
  }
  ResetState();
  library.initialised = false;
  SetError(BASS_OK);
  return 1;
}

int BASS_ErrorGetCode() { return lastError; }

BOOL BASS_SetVolume(DWORD volume) {
  if (!library.initialised) {
    SetError(BASS_ERROR_INIT);
    return 0;
  }
  if (volume > 100) {
    SetError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  library.masterVolume.store(volume, std::memory_order_relaxed);
  SetError(BASS_OK);
  return 1;
}

int BASS_GetVolume() {
  if (!library.initialised) {
    SetError(BASS_ERROR_INIT);
    return -1;
  }
  SetError(BASS_OK);
  return static_cast<int>(library.masterVolume.load(std::memory_order_relaxed));
}

BOOL BASS_Stop() {
  if (!library.initialised) {
    SetError(BASS_ERROR_INIT);
    return 0;
  }
  Command command;
  command.type = CMD_STOP_ALL;
  PostCommand(command);
  SetError(BASS_OK);
  return 1;
}

BOOL BassRenderOffline(int16_t* out, int frames) {
  if (!library.initialised) {
    SetError(BASS_ERROR_INIT);
    return 0;
  }
  if (library.device != 0 || out == nullptr || frames < 0) {
    SetError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  // Offline the caller waits for its streams' decoders (the one time it mixes with a stream
  // still decoding), so an offline mix never has a silent gap: it is the same on every run.
  for (int i = 0; i < library.slotCount; ++i) {
    library.slots[i].track.FinishDecoding();
  }
  Mix(out, frames);
  SetError(BASS_OK);
  return 1;
}
