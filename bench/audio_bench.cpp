// Costs of the audio library: loading (whole decode) of a 90-second MP3, and the mixer per
// second of 44.1 kHz stereo output. The MP3 is made at run time with ffmpeg (a 440 Hz sine,
// 192 kbit/s) in /tmp and removed afterwards; without ffmpeg the load benchmark is skipped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bass.h"

namespace {

// The test corpora (tests/corpora, third-party data with its licences) hold the sine.
std::string SinePath() {
  std::string source = __FILE__;
  source = source.substr(0, source.rfind("/bench/"));
  return source + "/tests/corpora/mp3/minimp3_l3-sin1k0db.bit";
}

std::string MakeMp3() {
  const std::string path = "/tmp/audio_bench_90s_" + std::to_string(getpid()) + ".mp3";
  const std::string command = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100 -t 90 "
                              "-ac 2 -b:a 192k '" + path + "'";
  return std::system(command.c_str()) == 0 ? path : std::string();
}

void BM_LoadMp3_90s(benchmark::State& state) {
  const std::string path = MakeMp3();
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the MP3");
    return;
  }
  BASS_Init(0, 44100, 0, nullptr, nullptr);
  QWORD bytes = 0;
  for (auto _ : state) {
    const HSTREAM stream = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    bytes = BASS_StreamGetLength(stream);
    state.PauseTiming();
    BASS_Free();
    BASS_Init(0, 44100, 0, nullptr, nullptr);
    state.ResumeTiming();
  }
  BASS_Free();
  std::remove(path.c_str());
  state.counters["seconds"] = static_cast<double>(bytes) / (44100.0 * 4);
}
BENCHMARK(BM_LoadMp3_90s)->Unit(benchmark::kMillisecond);

// One looping stream, as in the show; with `sliding` its frequency, volume and pan slide the
// whole time (the per-frame path of the closing tape stop).
void BM_MixOneSecond(benchmark::State& state) {
  const bool sliding = state.range(0) != 0;
  BASS_Init(0, 44100, 0, nullptr, nullptr);
  const HSTREAM stream = BASS_StreamCreateFile(0, SinePath().c_str(), 0, 0, 0);
  if (stream == 0) {
    state.SkipWithError("fixture missing");
    BASS_Free();
    return;
  }
  BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP);
  std::vector<int16_t> out(2 * 44100);
  int turn = 0;
  for (auto _ : state) {
    if (sliding) {
      const bool odd = (turn++ & 1) != 0;
      BASS_ChannelSlideAttributes(stream, odd ? 44100 : 22050, odd ? 100 : 50, odd ? 50 : -50, 1000);
    }
    BassRenderOffline(out.data(), 44100);
    benchmark::DoNotOptimize(out.data());
  }
  BASS_Free();
  state.SetLabel(sliding ? "one stream, sliding" : "one stream");
}
BENCHMARK(BM_MixOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
