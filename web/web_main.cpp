// The web edition's run: the programs' own run order (RunShowStep, app/show.h), its steps run
// by WebFrame until one has shown a frame, which the page calls once per animation frame (a
// browser page must return to its event loop to show anything). The page adds to the steps
// only what the browser needs: the loading picture is held until the visitor has started
// the show and the soundtrack plays, the clock's zero is set where the music is heard, and
// the page is told when the show has ended.
//
// Two clocks, as in the programs and the capture tool:
//  - real time: the audio clock (Module.webAudio.clock, microseconds). The loading phase
//    repeats until the soundtrack is decoded and the visitor has started the show; the
//    show's time 0 is the moment the music is heard from the start.
//  - fixed step (the page's test mode, ?frame=T): a virtual counter advanced one tick per
//    presented frame at `fps` ticks a second, exactly as the capture tool runs, and the same
//    schedule (app/runner/show_schedule): frames are counted from the loading's first, and the
//    frame shown at show time T is the nearest one, negative T a loading frame. WebFrame
//    renders frames for a few milliseconds at a time and stops once that frame is shown.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "app/manifest.h"
#include "app/runner/fnv1a.h"
#include "app/runner/show_schedule.h"
#include "app/show.h"
#include "assets/pak_archive.h"
#include "assets/picture_loader.h"
#include "platform/counter.h"
#include "platform/ddraw.h"
#include "platform/frame_fit.h"
#include "imaging/gentle_frames.h"
#include "web/pixel_hash.h"

void WebAudioWait(uint32_t milliseconds);  // bass_web.cpp
void WebScreenBlitted(uint32_t* pixels, int width, int height);  // ddraw_web.cpp

namespace {

ShowState show;      // the page's show
RunOptions options;  // its run: the page's platform, its hooks
bool fixedStep = false;
FrameRate fixedRate;       // fixed step: frames a second
int64_t framesShown = 0;   // fixed step: frames presented, loading included
int64_t targetFrame = -1;  // fixed step: the frame to stop at
bool targetReached = false;
PakArchive unpacked;  // the pack as the page's picture decoding sees it
GentleFrames* gentle = nullptr;  // set while the viewer asks for the gentle frames

EM_JS(double, JsClockMicroseconds, (), { return Module.webAudio.clock(); });
EM_JS(double, JsMusicStartMicroseconds, (), { return Module.webAudio.startedAt(); });
EM_JS(int, JsReadyToStart, (), { return Module.readyToStart() ? 1 : 0; });
EM_JS(void, JsEnded, (), { if (Module.onEnded) Module.onEnded(); });

int64_t AudioClock() { return static_cast<int64_t>(JsClockMicroseconds()); }

// The benchmark mode (?bench): main-loop frame times of the fixed-step run, and FNV-1a over
// every shown canvas and frame, loading included, chained as show_bench --hash chains them,
// so equal hashes mean every frame of the page is the programs' frame. The hash is taken
// after the timed step.
EM_JS(int, JsBenchMode, (), { return new URLSearchParams(location.search).has('bench') ? 1 : 0; });
bool benchMode = false;
std::vector<double> benchFrameMs;
uint64_t benchHash = FNV1A_START;
void BenchRecord(double ms) { benchFrameMs.push_back(ms); }
void BenchHashShown() {
  if (!benchMode) return;
  benchHash = Fnv1a(benchHash, show.workStack.Pixels(SLOT_CANVAS), 320 * 200 * 4);
  benchHash = Fnv1a(benchHash, DirectDrawHeadlessScreen(nullptr, nullptr), 640 * 480 * 4);
}

void Presented(float) {
  if (!fixedStep) return;
  CounterAdvance(1);
  if (framesShown++ == targetFrame) targetReached = true;
}

// Runs the show's steps until one has shown a frame; false once the show is done.
bool Advance() {
  for (;;) {
    const ShowStep step = show.step;
    if (step == ShowStep::DONE) return false;
    const double start = emscripten_get_now();
    const ShowStep next = RunShowStep(show, options);
    switch (step) {
      case ShowStep::LOADING:
        if (next == ShowStep::LOADING) {
          BenchHashShown();
          return true;
        }
        if (!fixedStep && !JsReadyToStart()) {  // not started yet: the loading picture goes on
          show.clock.Start();
          show.step = ShowStep::LOADING;
        }
        break;
      case ShowStep::CLOCK_RESTART:
        // In real time the clock's zero is when the music is heard from its start, which the
        // page scheduled a moment ahead of now.
        if (!fixedStep) show.clock.startCount = static_cast<int64_t>(JsMusicStartMicroseconds());
        break;
      case ShowStep::MAIN_LOOP:
        if (next == ShowStep::MAIN_LOOP) {
          if (fixedStep) BenchRecord(emscripten_get_now() - start);
          BenchHashShown();
          return true;
        }
        break;
      case ShowStep::END_SEQUENCE:  // the fade is scheduled on the audio clock: returned at once
        JsEnded();
        return false;
      default:
        break;
    }
  }
}

}  // namespace

// ---- The benchmark mode (?bench, web/bench.js): the time of every main-loop frame of a
// fixed-step run (composition, doubling and the blit to the primary surface; the page's
// canvas is not drawn in the test mode), as show_bench measures the programs' frames.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebBenchReport() {
  static char line[160];
  std::vector<double> sorted = benchFrameMs;
  if (sorted.empty()) return "";
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double ms : sorted) sum += ms;
  // The median and p99 as show_bench takes them: the middle of the sorted times, and the
  // smallest time at least 99% of the frames do not exceed. The page's times are wall time
  // (the browser gives no thread CPU time), so on a busy machine the mean also counts the
  // moments the page was not running; the median mostly does not.
  const size_t p99 = (sorted.size() * 99 + 99) / 100 - 1;
  std::snprintf(line, sizeof line, "web: frames=%zu mean_ms=%.3f median_ms=%.3f p99_ms=%.3f max_ms=%.3f hash=%016llx",
                sorted.size(), sum / static_cast<double>(sorted.size()), sorted[sorted.size() / 2], sorted[p99],
                sorted.back(), static_cast<unsigned long long>(benchHash));
  return line;
}

// The benchmark's frame times in the order shown (milliseconds, doubles), for where in the show
// the slow frames are (web_bench.py --times); WebBenchFrameCount() of them.
extern "C" EMSCRIPTEN_KEEPALIVE const double* WebBenchFrameTimes() { return benchFrameMs.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE int WebBenchFrameCount() { return static_cast<int>(benchFrameMs.size()); }

// Unpacks the pack into the page's memory file system so the page can decode its pictures
// before the start-up; WebForgetPack removes the files again. Returns the number of files.
extern "C" EMSCRIPTEN_KEEPALIVE int WebUnpackPack() {
  if (!unpacked.Extract(PACK_PATH)) return -1;
  return static_cast<int>(unpacked.names.size());
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebForgetPack() { unpacked.Cleanup(); }

// The picture check: "path width height hash" for every PNG of the pack, decoded as the
// start-up decodes it. The native list comes from the same loader over libpng.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebPictureHashes() {
  static std::string text;
  text.clear();
  for (const std::string& name : unpacked.names) {
    if (PictureKindForPath(name.c_str()) != PICTURE_PNG) continue;
    std::vector<uint8_t> bytes;
    std::string reason;
    Image image;
    char line[160];
    if (!ReadPictureFile(name.c_str(), &bytes, &reason) ||
        !DecodePicture(bytes.data(), bytes.size(), PICTURE_PNG, &image, &reason)) {
      std::snprintf(line, sizeof line, "%s: %s\n", name.c_str(), reason.c_str());
    } else {
      std::snprintf(line, sizeof line, "%s %d %d %016llx\n", name.c_str(), image.width, image.height,
                    static_cast<unsigned long long>(PixelHash(image.width, image.height, image.pixels)));
    }
    text += line;
  }
  return text.c_str();
}

// Runs the start-up. fps > 0 selects the fixed-step clock with the target time T; fps 0
// the audio clock.
extern "C" EMSCRIPTEN_KEEPALIVE void WebStartUp(int fps, double stopAt) {
  fixedStep = fps > 0;
  benchMode = fixedStep && JsBenchMode() != 0;
  if (fixedStep) {
    fixedRate = FrameRate{fps, 1};
    const int64_t last = LoadingFrames(fixedRate) + MainLoopFrames(fixedRate) - 1;
    targetFrame = std::max<int64_t>(0, std::min(FrameAtTime(stopAt, fixedRate), last));
    CounterUseVirtual(fps);
  } else {
    CounterUseClock(AudioClock, 1000000);
  }
  DirectDrawOnScreenBlit(WebScreenBlitted);
  options.hooks = {Presented, Presented, WebAudioWait};
  RunShowStep(show, options);  // the start-up
}

// One animation frame. Real time: one frame of the show. Fixed step: frames until the
// target frame has been presented or the time budget is spent. Returns 1 while more is to
// come, 0 when the show has ended or the target frame is on the primary surface.
extern "C" EMSCRIPTEN_KEEPALIVE int WebFrame(double budgetMilliseconds) {
  if (!fixedStep) return Advance() ? 1 : 0;
  const double until = emscripten_get_now() + budgetMilliseconds;
  while (!targetReached) {
    if (!Advance()) return 0;
    if (emscripten_get_now() >= until) break;
  }
  return targetReached ? 0 : 1;
}

// The gentle frames on (1) or off (0); the page calls it before the start or at any time. On,
// every frame presented from then on is softened where it flashes beyond three a second
// (imaging/gentle_frames.h), the fixed-step test mode's frames included.
extern "C" EMSCRIPTEN_KEEPALIVE void WebSetGentle(int on) {
  if (!on) {
    delete gentle;
    gentle = nullptr;
  } else if (!gentle) {
    gentle = new GentleFrames;
  }
}

// The presentation's last step before the page sees a frame (WebScreenBlitted): the primary's
// 640x480 pixels, made gentle in place when asked for. Their time is the audio clock's, or in
// fixed step the frame's show time, so a second of flashes is a second of the viewer's.
void WebFinishFrame(uint32_t* pixels) {
  if (!gentle) return;
  const double seconds = fixedStep ? TimeOfFrame(framesShown, fixedRate) : JsClockMicroseconds() / 1e6;
  const uint32_t* soft = gentle->Apply(pixels, seconds);
  std::copy(soft, soft + 640 * 480, pixels);
}

extern "C" EMSCRIPTEN_KEEPALIVE int WebFramesShown() { return show.clock.frameCount; }
// The show time of the frame last shown: the music's time, negative while loading (in real
// time the loading phase may repeat, so there it only says "before the start").
extern "C" EMSCRIPTEN_KEEPALIVE double WebShowTime() {
  if (fixedStep) return TimeOfFrame(framesShown - 1, fixedRate);
  return show.step == ShowStep::LOADING ? show.clock.time - LOADING_TIME : show.clock.time;
}

// The page's scaling: the programs' rule (FitFrame) on the output area in device pixels, so
// that every show pixel covers a whole number of screen pixels wherever the rule picks a
// whole scale. Returns x, y, width, height in four ints that stay valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const int* WebFitFrame(int outputWidth, int outputHeight) {
  static int box[4];
  const FrameFit fit = FitFrame(FRAME_WIDTH, FRAME_HEIGHT, outputWidth, outputHeight);
  box[0] = fit.x;
  box[1] = fit.y;
  box[2] = fit.width;
  box[3] = fit.height;
  return box;
}
