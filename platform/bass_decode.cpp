// Decoders: MPEG audio through libmpg123, tracker modules through libopenmpt, each into
// a whole 16-bit stereo track. A module is rendered at load time. A stream's length comes
// from a scan of its frame headers at load, its first block is decoded there too, and the
// rest on a thread of its own while the program goes on (see Track).
//
// libmpg123 is lenient: given a tracker module it resyncs through the bytes and "decodes"
// noise from anything that looks like a frame header. A stream is therefore accepted only
// when, after any ID3v2 tags, it is a chain of valid, consistent frame headers, each found
// exactly where the previous frame ends: four in a row, or fewer that end cleanly at the end
// of the data (or at an ID3v1 "TAG"). The chain may start up to MAX_LEADING_JUNK bytes in,
// which covers a stream cut in the middle of a frame (the longest frame is 2881 bytes); it
// must then be four frames long, and decoding starts at its first frame. Beyond that window
// there is no search, and no resync through garbage.
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bass_internal.h"

namespace bass {

namespace {

// libmpg123 picks its fastest decoder for the processor unless told, and its decoders round
// differently: on the built soundtrack (6,174,000 samples) AVX and x86-64 differ in 1,084
// samples, AVX and generic in 5,565, x86-64 and generic in 5,539, each by 1. The portable C
// decoder is in every build of the library, so the samples are the same on every x86-64. It
// costs some load time: audio_bench's BM_LoadMp3_90s took 114 ms of CPU against the AVX
// decoder's 71 ms (a loaded machine, load average 15), all during the loading screen.
constexpr const char* MPEG_DECODER = "generic";

constexpr int FRAMES_REQUIRED = 4;
constexpr size_t MAX_LEADING_JUNK = 4096;

// Bit rates in kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index]; index 0 (free format) and 15
// (invalid) are refused before the lookup.
constexpr uint16_t BITRATES[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr uint32_t MPEG1_RATES[3] = {44100, 48000, 32000};

struct FrameHeader {
  uint32_t version;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  uint32_t layer;    // 1, 2 or 3
  uint32_t rateIndex;
  uint32_t length;   // bytes of the whole frame, header included
};

// Header bits: sync 11 | version 2 | layer 2 | no-CRC 1 | bitrate 4 | rate 2 | padding 1 |
// private 1 | mode 2 | mode extension 2 | copyright 1 | original 1 | emphasis 2.
bool ParseHeader(const uint8_t* p, FrameHeader* header) {
  const uint32_t h = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  const uint32_t version = (h >> 19) & 3;
  const uint32_t layerBits = (h >> 17) & 3;
  const uint32_t bitrateIndex = (h >> 12) & 15;
  const uint32_t rateIndex = (h >> 10) & 3;
  if ((h >> 21) != 0x7FF || version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
      rateIndex == 3 || (h & 3) == 2) {
    return false;
  }
  const uint32_t layer = 4 - layerBits;
  const uint32_t padding = (h >> 9) & 1;
  const uint32_t rate = MPEG1_RATES[rateIndex] >> (version == 3 ? 0 : (version == 2 ? 1 : 2));
  const uint32_t bitrate = BITRATES[version == 3 ? 0 : 1][layer - 1][bitrateIndex] * 1000u;
  // Layer I counts 4-byte slots of 32 samples per 384; layers II and III bytes of 1152 samples
  // (576 for layer III outside MPEG-1).
  uint32_t length;
  if (layer == 1) {
    length = (12 * bitrate / rate + padding) * 4;
  } else if (layer == 3 && version != 3) {
    length = 72 * bitrate / rate + padding;
  } else {
    length = 144 * bitrate / rate + padding;
  }
  header->version = version;
  header->layer = layer;
  header->rateIndex = rateIndex;
  header->length = length;
  return true;
}

// Size of an ID3v2 tag at p (10-byte header, 28-bit syncsafe size, optional 10-byte footer), or 0.
size_t Id3v2Size(const uint8_t* p, size_t available) {
  if (available < 10 || std::memcmp(p, "ID3", 3) != 0 || p[3] == 0xFF || p[4] == 0xFF ||
      ((p[6] | p[7] | p[8] | p[9]) & 0x80) != 0) {
    return 0;
  }
  const size_t body = (size_t{p[6]} << 21) | (size_t{p[7]} << 14) | (size_t{p[8]} << 7) | p[9];
  return 10 + body + ((p[5] & 0x10) != 0 ? 10 : 0);
}

void InitMpg123() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// Length of the chain of consistent frames at offset: FRAMES_REQUIRED when it is that long,
// otherwise the number of whole frames before the data ends (cleanly or in a frame cut
// short), and -1 when a header is invalid or inconsistent before that.
int ChainLength(const uint8_t* data, size_t size, size_t offset) {
  FrameHeader first{};
  for (int count = 0; count < FRAMES_REQUIRED; ++count) {
    const size_t left = offset < size ? size - offset : 0;
    if (left < 4 || std::memcmp(data + offset, "TAG", 3) == 0) {
      return count;
    }
    FrameHeader header;
    if (!ParseHeader(data + offset, &header)) {
      return -1;
    }
    if (count == 0) {
      first = header;
    } else if (header.version != first.version || header.layer != first.layer || header.rateIndex != first.rateIndex) {
      return -1;
    }
    if (header.length > left) {
      return count;  // a last frame cut short
    }
    offset += header.length;
  }
  return FRAMES_REQUIRED;
}

// The decoded length of a stream, estimated before decoding so that the track takes its
// buffer once instead of growing it (for a 92 s soundtrack, growth cost 16 MB of copies and
// as many fresh pages again, more than the decoding itself). Every frame of a constant bit
// rate stream has the first frame's length, give or take its padding byte, so the stream
// holds about size / (length - 1) frames; a variable bit rate is only guessed, and the
// vector grows as before if the guess is short. Stereo 16-bit output, capped at
// MAX_DECODE_SECONDS.
size_t ExpectedSamples(const uint8_t* data, size_t size) {
  FrameHeader h;
  if (size < 4 || !ParseHeader(data, &h) || h.length < 2) return 0;
  const uint32_t perFrame = h.layer == 1 ? 384 : (h.layer == 3 && h.version != 3 ? 576 : 1152);
  const uint32_t rate = MPEG1_RATES[h.rateIndex] >> (h.version == 3 ? 0 : (h.version == 2 ? 1 : 2));
  const uint64_t frames = size / (h.length - 1) + 1;
  const uint64_t limit = static_cast<uint64_t>(rate) * MAX_DECODE_SECONDS;
  return static_cast<size_t>(std::min<uint64_t>(frames * perFrame, limit) * 2);
}

// The decoded track is one large buffer (16 MB for the show's 92 s) written once from end
// to end by its decoder. Faulted in 4 KB at a time that is 4,000 page faults, which dominated
// the load under a hypervisor (measured: half of it); asking for 2 MB pages where the
// system offers them on request makes it a handful. Only a hint: without them nothing
// changes.
void HintLargePages(void* start, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t LARGE = uintptr_t{2} << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + LARGE - 1) & ~(LARGE - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(LARGE - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

constexpr size_t DECODE_BLOCK = 16384;  // samples decoded per call

// A decoder set up as every stream's: the decoder by name, quiet, and every rate at its own
// value, always 16-bit stereo (mono is doubled by the decoder).
mpg123_handle* NewDecoder() {
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(MPEG_DECODER, &error);
  if (handle == nullptr) handle = mpg123_new(nullptr, &error);  // a library built without it
  if (handle == nullptr) return nullptr;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) {
    mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  return handle;
}

// The stream's bytes as a seekable file that libmpg123 reads in place through its reader
// callbacks (a feed would copy the whole stream into the library first).
struct MemoryFile {
  const uint8_t* data;
  size_t size;
  size_t position;
};

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count) {
  MemoryFile* file = static_cast<MemoryFile*>(handle);
  const size_t n = std::min(count, file->size - file->position);
  std::memcpy(buffer, file->data + file->position, n);
  file->position += n;
  return static_cast<mpg123_ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  MemoryFile* file = static_cast<MemoryFile*>(handle);
  const off_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? static_cast<off_t>(file->position)
                                                                     : static_cast<off_t>(file->size));
  const off_t target = base + offset;
  if (target < 0 || target > static_cast<off_t>(file->size)) return -1;
  file->position = static_cast<size_t>(target);
  return target;
}

// A decoder reading `file`, which must outlive it; null when libmpg123 refuses.
mpg123_handle* OpenMemory(MemoryFile* file) {
  mpg123_handle* handle = NewDecoder();
  if (handle == nullptr) return nullptr;
  if (mpg123_replace_reader_handle(handle, ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
      mpg123_open_handle(handle, file) != MPG123_OK) {
    mpg123_delete(handle);
    return nullptr;
  }
  return handle;
}

// The stream's decoded length in frames from libmpg123's scan, which reads every frame
// header (and an encoder's gapless tag) without decoding: about a millisecond for the 92 s
// soundtrack. It gave exactly the decoded length for the soundtrack and every stream of the
// test and fuzz corpora. <= 0 when the scan finds no length.
int64_t ScannedFrames(const uint8_t* data, size_t size, long* rate) {
  MemoryFile file{data, size, 0};
  mpg123_handle* handle = OpenMemory(&file);
  if (handle == nullptr) return -1;
  int64_t frames = -1;
  if (mpg123_scan(handle) == MPG123_OK) {
    frames = mpg123_length(handle);
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, rate, &channels, &encoding) != MPG123_OK) *rate = 0;
  }
  mpg123_delete(handle);
  return frames;
}

// The whole stream decoded on this thread into a track that grows as it goes: for the
// streams the scan finds no length for.
int DecodeWhole(const uint8_t* data, size_t size, Track* track) {
  MemoryFile file{data, size, 0};
  mpg123_handle* handle = OpenMemory(&file);
  if (handle == nullptr) return BASS_ERROR_FORMAT;
  int result = BASS_OK;
  SampleBuffer& samples = track->samples;
  samples.clear();
  samples.reserve(ExpectedSamples(data, size));
  HintLargePages(samples.data(), samples.capacity() * sizeof(int16_t));
  long rate = 0;
  uint64_t limit = 0;
  // The decoder writes straight into the track's spare room (one block at a time, the
  // vector grown by a block and cut back to what was decoded): no copy through a buffer.
  while (result == BASS_OK) {
    size_t done = 0;
    const size_t used = samples.size();
    // Within the reserved room while there is some, so that the estimate's last block does
    // not reallocate the whole track.
    const size_t room = samples.capacity() - used;
    const size_t block = room > 0 && room < DECODE_BLOCK ? room : DECODE_BLOCK;
    samples.resize(used + block);
    const int status = mpg123_read(handle, reinterpret_cast<unsigned char*>(samples.data() + used),
                                   block * sizeof(int16_t), &done);
    samples.resize(used + done / sizeof(int16_t));
    if (status == MPG123_NEW_FORMAT) {
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(handle, &rate, &channels, &encoding);
      limit = static_cast<uint64_t>(rate) * MAX_DECODE_SECONDS * 2;
    }
    if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
      break;  // MPG123_NEED_MORE: every byte is used; an error ends the track where it is
    }
    if (samples.size() >= limit) {
      samples.resize(limit);
      break;
    }
  }
  mpg123_delete(handle);
  if (result == BASS_OK && (rate == 0 || samples.empty())) {
    result = BASS_ERROR_FORMAT;  // headers, but nothing the decoder could play
  }
  if (result != BASS_OK) {
    *track = Track();
    return result;
  }
  // A close estimate leaves its few unused pages untouched (never resident); only a far one
  // is worth a copy.
  if (samples.capacity() - samples.size() > samples.size() / 4) samples.shrink_to_fit();
  track->frames = static_cast<uint32_t>(samples.size() / 2);
  track->rate = static_cast<uint32_t>(rate);
  return BASS_OK;
}

}  // namespace

bool IsMpegAudio(const uint8_t* data, size_t size, size_t* start) {
  size_t offset = 0;
  for (size_t tag; offset < size && (tag = Id3v2Size(data + offset, size - offset)) != 0;) {
    offset += tag;
  }
  const int chain = ChainLength(data, size, offset);
  if (chain > 0) {
    *start = offset;
    return true;
  }
  for (size_t junk = 1; junk <= MAX_LEADING_JUNK && offset + junk < size; ++junk) {
    if (data[offset + junk] == 0xFF && ChainLength(data, size, offset + junk) == FRAMES_REQUIRED) {
      *start = offset + junk;
      return true;
    }
  }
  return false;
}

struct MpegDecoding {
  std::vector<uint8_t> bytes;       // the stream, read by the decoder until it ends
  MemoryFile file{};                // the decoder's view of bytes
  mpg123_handle* handle = nullptr;  // deleted by the decoder thread when it ends
  int16_t* out = nullptr;           // the track's buffer
  size_t capacity = 0;              // samples
  size_t filled = 0;                // samples written; the decoder's own
  long rate = 0;
  std::atomic<uint32_t> readyFrames{0};
  std::atomic<bool> stop{false};
  std::thread thread;

  ~MpegDecoding() {
    stop.store(true, std::memory_order_relaxed);
    if (thread.joinable()) thread.join();
    if (handle != nullptr) mpg123_delete(handle);
  }

  // Decodes the next block into the buffer; returns libmpg123's status, MPG123_DONE when
  // the buffer is full.
  int Step() {
    const size_t room = capacity - filled;
    if (room == 0) return MPG123_DONE;
    size_t done = 0;
    const int status = mpg123_read(handle, reinterpret_cast<unsigned char*>(out + filled),
                                   std::min(room, DECODE_BLOCK) * sizeof(int16_t), &done);
    filled += done / sizeof(int16_t);
    if (status == MPG123_NEW_FORMAT) {
      int channels = 0;
      int encoding = 0;
      long newRate = 0;
      mpg123_getformat(handle, &newRate, &channels, &encoding);
      if (rate == 0) rate = newRate;
    }
    return status;
  }

  // The end of the decoding: a decoder that stops short of the scanned length (a damaged
  // frame ends a track where it is) leaves silence for the rest, so that the length reported
  // at load stays true. The stream's bytes go with the handle.
  void Finish() {
    std::memset(out + filled, 0, (capacity - filled) * sizeof(int16_t));
    filled = capacity;
    mpg123_delete(handle);
    handle = nullptr;
    std::vector<uint8_t>().swap(bytes);
    readyFrames.store(static_cast<uint32_t>(capacity / 2), std::memory_order_release);
  }

  void Run() {
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) return;  // the track is being released
      const int status = Step();
      readyFrames.store(static_cast<uint32_t>(filled / 2), std::memory_order_release);
      if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
    }
    Finish();
  }
};

void MpegDecodingDeleter::operator()(MpegDecoding* decoding) const { delete decoding; }

uint32_t Track::ReadyFrames() const {
  return decoding ? decoding->readyFrames.load(std::memory_order_acquire) : frames;
}

void Track::FinishDecoding() {
  if (decoding && decoding->thread.joinable()) decoding->thread.join();
  decoding.reset();
}

int StartMpegDecoding(const uint8_t* data, size_t size, std::vector<uint8_t>* storage, Track* track) {
  InitMpg123();
  long scanRate = 0;
  const int64_t length = ScannedFrames(data, size, &scanRate);
  if (length <= 0 || scanRate <= 0) {
    return DecodeWhole(data, size, track);  // no length without decoding: all of it now
  }
  std::unique_ptr<MpegDecoding, MpegDecodingDeleter> decoding(new MpegDecoding);
  // The thread reads the stream until it ends: the caller's file is taken over (no copy), a
  // view of the caller's memory is copied, since that memory may go before the decoding does.
  if (storage != nullptr) {
    const size_t offset = static_cast<size_t>(data - storage->data());
    decoding->bytes = std::move(*storage);
    data = decoding->bytes.data() + offset;
  } else {
    decoding->bytes.assign(data, data + size);
    data = decoding->bytes.data();
  }
  decoding->file = MemoryFile{data, size, 0};
  decoding->handle = OpenMemory(&decoding->file);
  if (decoding->handle == nullptr) {
    return BASS_ERROR_FORMAT;
  }
  const uint64_t frames = std::min<uint64_t>(static_cast<uint64_t>(length), uint64_t{MAX_DECODE_SECONDS} * scanRate);
  SampleBuffer& samples = track->samples;
  samples.clear();
  samples.resize(frames * 2);  // allocated, not yet touched
  HintLargePages(samples.data(), samples.size() * sizeof(int16_t));
  decoding->out = samples.data();
  decoding->capacity = samples.size();
  // The first samples now, on this thread: a stream with headers but nothing the decoder
  // can play is refused here, as before.
  int status = MPG123_OK;
  while (decoding->filled == 0 && (status == MPG123_OK || status == MPG123_NEW_FORMAT)) {
    status = decoding->Step();
  }
  if (decoding->filled == 0 || decoding->rate == 0) {
    *track = Track();
    return BASS_ERROR_FORMAT;
  }
  track->frames = static_cast<uint32_t>(frames);
  track->rate = static_cast<uint32_t>(decoding->rate);
  if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
    decoding->Finish();  // a stream of one block: nothing left for a thread
    return BASS_OK;
  }
  decoding->readyFrames.store(static_cast<uint32_t>(decoding->filled / 2), std::memory_order_release);
  MpegDecoding* running = decoding.get();
  decoding->thread = std::thread([running] { running->Run(); });
  track->decoding = std::move(decoding);
  return BASS_OK;
}

int DecodeMpeg(const uint8_t* data, size_t size, Track* track) {
  const int result = StartMpegDecoding(data, size, nullptr, track);
  if (result == BASS_OK) track->FinishDecoding();
  return result;
}

int DecodeModule(const uint8_t* data, size_t size, uint32_t rate, bool ramp, Track* track, uint32_t maxSeconds) {
  openmpt_module* module = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                              nullptr, nullptr, nullptr, nullptr, nullptr);
  if (module == nullptr) {
    return BASS_ERROR_FORMAT;
  }
  openmpt_module_set_repeat_count(module, 0);
  // -1 is libopenmpt's default ramping, 0 none.
  openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, ramp ? -1 : 0);
  const uint64_t limit = static_cast<uint64_t>(rate) * maxSeconds;
  const double duration = openmpt_module_get_duration_seconds(module);
  uint64_t expected = duration > 0.0 ? static_cast<uint64_t>(duration * rate) + rate : rate;
  SampleBuffer& samples = track->samples;
  samples.clear();
  samples.reserve(2 * (expected < limit ? expected : limit));
  int16_t buffer[2 * 4096];
  uint64_t frames = 0;
  while (frames < limit) {
    const uint64_t want = limit - frames < 4096 ? limit - frames : 4096;
    const size_t got = openmpt_module_read_interleaved_stereo(module, static_cast<int32_t>(rate), want, buffer);
    if (got == 0) {
      break;
    }
    samples.insert(samples.end(), buffer, buffer + 2 * got);
    frames += got;
  }
  track->channels = openmpt_module_get_num_channels(module);
  track->orders = openmpt_module_get_num_orders(module);
  openmpt_module_destroy(module);
  samples.shrink_to_fit();
  track->frames = static_cast<uint32_t>(frames);
  track->rate = rate;
  return BASS_OK;
}

}  // namespace bass
