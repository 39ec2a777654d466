// The built soundtrack decoded by each of libmpg123's decoders: the programs' samples (the
// platform layer's decoder) are the named portable decoder's, sample for sample, whichever
// decoder the library would pick for this processor. The others are reported, not judged:
// they round differently on some processors and not on others.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/manifest.h"
#include "content/built_content.h"
#include "platform/bass_internal.h"

namespace {

// 16-bit stereo at the stream's rate, as the programs ask for it; empty if the decoder is
// not in this build of the library.
std::vector<int16_t> DecodeWith(const char* decoder, const std::vector<uint8_t>& mp3) {
  mpg123_init();
  std::vector<int16_t> samples;
  mpg123_handle* h = mpg123_new(decoder, nullptr);
  if (!h) return samples;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(h);
  mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  EXPECT_EQ(mpg123_open_feed(h), MPG123_OK);
  EXPECT_EQ(mpg123_feed(h, mp3.data(), mp3.size()), MPG123_OK);
  std::vector<int16_t> block(16384);
  for (;;) {
    size_t done = 0;
    const int status = mpg123_read(h, block.data(), block.size() * 2, &done);
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(done / 2));
    if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
  }
  mpg123_delete(h);
  return samples;
}

TEST(SoundtrackDecoders, TheProgramsHearTheNamedDecoderOnEveryProcessor) {
  SKIP_UNLESS_CONTENT_BUILT();
  const std::vector<uint8_t> mp3 = ReadBytes(SHOW_DIR + "/" + MUSIC_PATH);
  ASSERT_FALSE(mp3.empty());
  bass::Track programs;
  ASSERT_EQ(bass::DecodeMpeg(mp3.data(), mp3.size(), &programs), BASS_OK);
  ASSERT_EQ(programs.rate, 44100u);

  const std::vector<int16_t> generic = DecodeWith("generic", mp3);
  ASSERT_EQ(generic.size(), programs.samples.size());
  EXPECT_TRUE(std::equal(generic.begin(), generic.end(), programs.samples.begin())) << "the programs' samples are not the generic decoder's";

  // Every decoder the library offers here, the one it picks by default among them; each is
  // compared with the programs' samples and the differences printed for the record.
  mpg123_handle* probe = mpg123_new(nullptr, nullptr);
  ASSERT_NE(probe, nullptr);
  const std::string picked = mpg123_current_decoder(probe);
  mpg123_delete(probe);
  int offered = 0;
  for (const char* const* name = mpg123_supported_decoders(); *name; ++name, ++offered) {
    SCOPED_TRACE(*name);
    const std::vector<int16_t> samples = DecodeWith(*name, mp3);
    ASSERT_EQ(samples.size(), programs.samples.size());
    size_t differ = 0;
    int most = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const int d = std::abs(samples[i] - programs.samples[i]);
      differ += d != 0;
      most = std::max(most, d);
    }
    std::printf("%-16s%s %zu of %zu samples differ from the programs', by at most %d\n", *name,
                picked == *name ? " (picked)" : "         ", differ, samples.size(), most);
  }
  EXPECT_GE(offered, 1);
}

}  // namespace
