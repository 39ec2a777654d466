/*
 * Encodes a stereo track into MP3 bytes in memory. The encoder is configured, fed in chunks
 * through one reused buffer, flushed, and finally asked for the info frame that overwrites the
 * start of the output. Each exit after a successful lame_init closes the encoder. On failure the
 * output may hold a partial stream, so callers must check the result.
 */
#include "content/mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>

bool EncodeMp3(const StereoTrack& track, std::vector<uint8_t>* mp3, std::string* error) {
  mp3->clear();
  lame_global_flags* lame = lame_init();
  if (!lame) {
    *error = "lame could not be initialised";
    return false;
  }
  lame_set_in_samplerate(lame, SAMPLE_RATE);
  lame_set_out_samplerate(lame, SAMPLE_RATE);
  lame_set_num_channels(lame, 2);
  lame_set_mode(lame, JOINT_STEREO);
  lame_set_brate(lame, MP3_KBITS);
  lame_set_VBR(lame, vbr_off);
  lame_set_quality(lame, 3);
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    *error = "lame rejected the encoding parameters";
    return false;
  }
  // Worst case per call, from lame's documentation: 1.25 * samples + 7200 bytes.
  constexpr int CHUNK = 8192;
  // 8192 * 5 / 4 + 7200 = 17440 bytes; a larger CHUNK enlarges the buffer with it.
  std::vector<unsigned char> buffer(CHUNK * 5 / 4 + 7200);
  for (size_t at = 0; at < track.Frames(); at += CHUNK) {
    const int n = static_cast<int>(std::min<size_t>(CHUNK, track.Frames() - at));
    const int bytes = lame_encode_buffer_ieee_float(lame, track.left.data() + at, track.right.data() + at, n,
                                                    buffer.data(), static_cast<int>(buffer.size()));
    if (bytes < 0) {
      lame_close(lame);
      *error = "lame failed while encoding";
      return false;
    }
    mp3->insert(mp3->end(), buffer.begin(), buffer.begin() + bytes);
  }
  // The encoder holds back samples between calls; without the flush the end of the music would be
  // missing.
  const int tail = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
  if (tail < 0) {
    lame_close(lame);
    *error = "lame failed while flushing";
    return false;
  }
  mp3->insert(mp3->end(), buffer.begin(), buffer.begin() + tail);
  // The first frame was written as a placeholder; now that the lengths are known, the info
  // frame replaces it in place (no ID3 tag precedes it).
  std::vector<unsigned char> tag(2048);
  // Must come after the flush and before lame_close. A result larger than the buffer means nothing
  // was copied, hence the size checks.
  const size_t tagBytes = lame_get_lametag_frame(lame, tag.data(), tag.size());
  if (tagBytes > 0 && tagBytes <= tag.size() && tagBytes <= mp3->size())
    std::copy(tag.begin(), tag.begin() + tagBytes, mp3->begin());
  lame_close(lame);
  return true;
}
