// The mixer: runs in SDL's audio callback (or for BassRenderOffline), so it touches only
// memory that exists already: no allocation, no file, no lock.
//
// Each voice reads its track at a 32.32 fixed-point position that advances freq / mixRate
// frames per output frame, with linear interpolation between neighbouring frames: at the
// track's own rate it plays as recorded, at 1000 Hz a 44.1 kHz track plays 44.1 times
// slower and lower. Gains: volume v in 0..1, pan p in -1..1, left = v * min(1, 1 - p),
// right = v * min(1, 1 + p). The master gain (volume / 100) ramps by at most 1/256 per
// frame so that the program's volume steps do not click.
#include <cmath>
#include <cstring>

#include "platform/bass_internal.h"

namespace bass {

namespace {

constexpr float FRAC_SCALE = 1.0f / 4294967296.0f;  // 2^-32: the fraction of a 32.32 position
constexpr float MASTER_RAMP = 1.0f / 256.0f;

float mixBuffer[2 * MIX_BLOCK];

uint32_t SlidingBits(const Voice& voice) {
  return (voice.freqSlide.remaining != 0 ? BASS_SLIDING_FREQ : 0u) |
         (voice.volumeSlide.remaining != 0 ? BASS_SLIDING_VOL : 0u) |
         (voice.panSlide.remaining != 0 ? BASS_SLIDING_PAN : 0u);
}

void Publish(ChannelSlot& slot) {
  const Voice& voice = slot.voice;
  slot.publishedActive.store(voice.playing ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED, std::memory_order_relaxed);
  slot.publishedSliding.store(SlidingBits(voice), std::memory_order_relaxed);
  slot.publishedPosition.store(voice.position >> 32, std::memory_order_relaxed);
}

// Starts a slide of `value` towards `target` over `frames`, or sets it at once for 0 frames.
void StartSlide(float* value, Slide* slide, float target, uint32_t frames) {
  if (frames == 0) {
    *value = target;
    slide->remaining = 0;
    return;
  }
  slide->target = target;
  slide->step = (target - *value) / static_cast<float>(frames);
  slide->remaining = frames;
}

void Apply(const Command& command) {
  if (command.type == CMD_STOP_ALL) {
    for (int i = 0; i < MAX_CHANNELS; ++i) {
      library.slots[i].voice.playing = false;
      Publish(library.slots[i]);
    }
    return;
  }
  ChannelSlot& slot = library.slots[command.slot];
  Voice& voice = slot.voice;
  const uint64_t end = static_cast<uint64_t>(slot.track.frames) << 32;
  switch (command.type) {
    case CMD_ATTACH:
      voice = Voice();
      voice.attached = true;
      voice.freq = static_cast<float>(slot.track.rate);
      break;
    case CMD_PLAY:
      if (command.restart || voice.position >= end) {
        voice.position = 0;
      }
      voice.loop = command.loop;
      voice.playing = true;
      break;
    case CMD_SLIDE:
      if (command.freq != BASS_SLIDE_KEEP) {
        StartSlide(&voice.freq, &voice.freqSlide, static_cast<float>(command.freq), command.frames);
      }
      if (command.volume != BASS_SLIDE_KEEP) {
        const bool fadeStop = command.volume == BASS_SLIDE_FADE_STOP;
        StartSlide(&voice.volume, &voice.volumeSlide, fadeStop ? 0.0f : command.volume * 0.01f, command.frames);
        voice.stopAtFadeEnd = fadeStop && command.frames != 0;
        if (fadeStop && command.frames == 0) {
          voice.playing = false;
        }
      }
      if (command.pan != BASS_SLIDE_KEEP_PAN) {
        StartSlide(&voice.pan, &voice.panSlide, command.pan * 0.01f, command.frames);
      }
      break;
    case CMD_SET_POSITION:
      voice.position = command.position << 32;
      break;
    case CMD_ADD_SYNC:
      if (voice.syncCount < MAX_SYNCS) {
        voice.syncs[voice.syncCount++] = command.sync;
      }
      break;
    case CMD_STOP_ALL:
      break;
  }
  Publish(slot);
}

void FireSyncs(const ChannelSlot& slot) {
  const Voice& voice = slot.voice;
  for (int i = 0; i < voice.syncCount; ++i) {
    voice.syncs[i].proc(voice.syncs[i].handle, slot.handle, 0, voice.syncs[i].user);
  }
}

void AdvanceSlide(float* value, Slide* slide) {
  if (slide->remaining == 0) {
    return;
  }
  if (--slide->remaining == 0) {
    *value = slide->target;
  } else {
    *value += slide->step;
  }
}

// Adds `frames` frames of the voice into mixBuffer.
void MixVoice(ChannelSlot& slot, int frames) {
  Voice& voice = slot.voice;
  const int16_t* samples = slot.track.samples.data();
  const uint32_t trackFrames = slot.track.frames;
  const uint32_t ready = slot.track.ReadyFrames();  // a stream still being decoded: less
  const uint64_t end = static_cast<uint64_t>(trackFrames) << 32;
  // 2^32 / mixRate: turns a rate in Hz into a 32.32 step per output frame.
  const double stepScale = 4294967296.0 / library.mixRate;
  uint64_t step = static_cast<uint64_t>(voice.freq * stepScale);
  float* mix = mixBuffer;
  for (int i = 0; i < frames; ++i, mix += 2) {
    if (SlidingBits(voice) != 0) {
      AdvanceSlide(&voice.freq, &voice.freqSlide);
      AdvanceSlide(&voice.pan, &voice.panSlide);
      const bool fading = voice.volumeSlide.remaining != 0;
      AdvanceSlide(&voice.volume, &voice.volumeSlide);
      if (fading && voice.volumeSlide.remaining == 0 && voice.stopAtFadeEnd) {
        voice.stopAtFadeEnd = false;
        voice.playing = false;
      }
      step = static_cast<uint64_t>(voice.freq * stepScale);
    } else if (!voice.playing) {
      return;
    }
    if (!voice.playing) {
      continue;  // slides run on in a stopped channel
    }
    if (voice.position >= end) {  // an empty track, or a position set to its end
      FireSyncs(slot);
      if (voice.loop && trackFrames != 0) {
        voice.position = 0;
      } else {
        voice.playing = false;
        continue;
      }
    }
    const uint32_t index = static_cast<uint32_t>(voice.position >> 32);
    const float frac = static_cast<float>(voice.position & 0xFFFFFFFFu) * FRAC_SCALE;
    const int16_t* a = samples + 2 * static_cast<size_t>(index);
    const int16_t* b = a;
    if (index + 1 < trackFrames) {
      b = a + 2;
    } else if (voice.loop) {
      b = samples;  // frame 0: always decoded
    }
    float left = 0.0f;
    float right = 0.0f;
    // Samples the decoder has not reached yet play as silence: waiting here would stall the
    // device. The frame is counted, and the position moves on as if it had played.
    if (b + 2 <= samples + 2 * static_cast<size_t>(ready) && index < ready) {
      left = a[0] + (b[0] - a[0]) * frac;
      right = a[1] + (b[1] - a[1]) * frac;
    } else {
      library.undecodedFrames.fetch_add(1, std::memory_order_relaxed);
    }
    const float gainLeft = voice.volume * std::fmin(1.0f, 1.0f - voice.pan);
    const float gainRight = voice.volume * std::fmin(1.0f, 1.0f + voice.pan);
    mix[0] += left * gainLeft;
    mix[1] += right * gainRight;
    voice.position += step;
    if (voice.position >= end) {
      FireSyncs(slot);
      if (voice.loop) {
        voice.position %= end;
      } else {
        voice.position = end;
        voice.playing = false;
      }
    }
  }
}

}  // namespace

void ApplyCommands() {
  uint32_t tail = library.queueTail.load(std::memory_order_relaxed);
  const uint32_t head = library.queueHead.load(std::memory_order_acquire);
  while (tail != head) {
    Apply(library.queue[tail % COMMAND_CAPACITY]);
    ++tail;
    library.queueTail.store(tail, std::memory_order_release);
  }
}

void Mix(int16_t* out, int frames) {
  ApplyCommands();
  const float masterTarget = library.masterVolume.load(std::memory_order_relaxed) * 0.01f;
  while (frames > 0) {
    const int count = frames < MIX_BLOCK ? frames : MIX_BLOCK;
    std::memset(mixBuffer, 0, sizeof(float) * 2 * count);
    for (int i = 0; i < MAX_CHANNELS; ++i) {
      if (library.slots[i].voice.attached) {
        MixVoice(library.slots[i], count);
      }
    }
    float gain = library.masterGain;
    for (int i = 0; i < count; ++i) {
      if (gain != masterTarget) {
        gain = gain < masterTarget ? std::fmin(gain + MASTER_RAMP, masterTarget)
                                   : std::fmax(gain - MASTER_RAMP, masterTarget);
      }
      for (int c = 0; c < 2; ++c) {
        const float value = std::nearbyint(mixBuffer[2 * i + c] * gain);
        out[2 * i + c] = static_cast<int16_t>(value > 32767.0f ? 32767.0f : (value < -32768.0f ? -32768.0f : value));
      }
    }
    library.masterGain = gain;
    out += 2 * count;
    frames -= count;
  }
  for (int i = 0; i < MAX_CHANNELS; ++i) {
    if (library.slots[i].voice.attached) {
      Publish(library.slots[i]);
    }
  }
}

}  // namespace bass
