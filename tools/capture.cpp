// capture: renders the show frame-exactly (virtual clock, offline sound) to a video, a folder
// of PNG frames, a single frame or a contact sheet. Everything that can be checked is checked
// before the show starts: the command line, the content in the working folder, the output's
// folder and, for videos, ffmpeg and its encoders.
//
//   capture.cpp          main and the three kinds of capture: frame, sheet, video
//   capture_options.cpp  the command line (`capture --help`)
//   capture_checks.cpp   the checks before the show starts, and the failure lines
//   capture_sinks.cpp    where a video's frames go: ffmpeg or a frame folder
//   capture_signals.cpp  Ctrl+C: stop after the frame in hand; a second ends at once
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/runner/headless_show.h"
#include "app/runner/show_schedule.h"
#include "launch/show_files.h"
#include "tools/capture_checks.h"
#include "tools/capture_options.h"
#include "tools/capture_progress.h"
#include "tools/capture_signals.h"
#include "tools/capture_sinks.h"
#include "tools/contact_sheet.h"
#include "imaging/gentle_frames.h"
#include "tools/picture_files.h"

namespace {

// The sheet's loading frame: halfway through the loading.
constexpr double LOADING_SHEET_TIME = 2.0;

HeadlessOptions ShowAt(FrameRate rate, bool withAudio) {
  HeadlessOptions h;
  h.fps = static_cast<int>(rate.num);
  h.fpsDen = static_cast<int>(rate.den);
  h.withLoading = true;  // frame indices then count from the loading's first frame
  h.withAudio = withAudio;
  return h;
}

// The frame to write: the show's own, or its gentle form. The gentle frames depend on every
// frame before, so every shown frame must pass here, in order.
const uint32_t* Frame(const HeadlessFrame& f, FrameRate rate, GentleFrames* gentle) {
  return gentle ? gentle->Apply(f.frame, TimeOfFrame(f.index, rate)) : f.frame;
}

// Runs the show without its sound until the frames `wanted` (ascending indices) have been
// shown, handing each (gentle or not) to take; ends the tool if interrupted first, with
// nothing written.
void VisitFrames(FrameRate rate, bool gentle, const std::vector<int64_t>& wanted,
                 const std::function<void(const HeadlessFrame&)>& take) {
  CatchInterrupts();
  size_t next = 0;
  GentleFrames softener;
  HeadlessOptions h = ShowAt(rate, false);
  h.onFrame = [&](const HeadlessFrame& f) {
    if (interrupted || next == wanted.size()) return false;  // frames may come after the stop
    if (!f.frame) return true;
    HeadlessFrame written = f;
    written.frame = Frame(f, rate, gentle ? &softener : nullptr);
    if (f.index != wanted[next]) return true;
    take(written);
    return ++next < wanted.size();
  };
  RunHeadlessShow(h);
  if (next < wanted.size()) Fail("interrupted; nothing written", 130);
}

int CaptureFrame(const CaptureOptions& o) {
  const int64_t target = ShownFrameAt(o.frameTime, o.fps, "--frame");
  CheckOutputFile(o.output, o.force);
  std::vector<uint32_t> picture(static_cast<size_t>(o.width) * o.height);
  VisitFrames(o.fps, o.gentle, {target}, [&](const HeadlessFrame& f) { OutputPicture(f.frame, o, picture.data()); });
  std::string error;
  if (!WritePng(o.output, picture.data(), o.width, o.height, 6, &error))
    Fail(WriteFailure(o.output, errno, error, "nothing was written"));
  std::printf("capture: the frame at %s (frame %lld) written to %s\n",
              Seconds(TimeOfFrame(target, o.fps)).c_str(), static_cast<long long>(target), o.output.c_str());
  return 0;
}

// The frames a sheet shows: one from the loading, then every SHEET_STEP seconds of the show,
// then its last frame; those in [first, end) only.
constexpr double SHEET_STEP = 5.0;

int CaptureSheet(const CaptureOptions& o) {
  const int64_t loading = LoadingFrames(o.fps), last = loading + MainLoopFrames(o.fps) - 1;
  const int64_t first = o.fromGiven ? FrameAtTime(o.from, o.fps) : o.noLoading ? loading : 0;
  const int64_t end = o.toGiven ? FrameAtTime(o.to, o.fps) : last + 1;
  std::vector<int64_t> wanted;
  auto want = [&](int64_t frame) {
    if (frame >= first && frame < end && frame <= last && (wanted.empty() || wanted.back() < frame))
      wanted.push_back(frame);
  };
  want(FrameAtTime(-LOADING_SHEET_TIME, o.fps));
  for (int k = 0; FrameAtTime(k * SHEET_STEP, o.fps) <= last; ++k) want(FrameAtTime(k * SHEET_STEP, o.fps));
  want(last);
  if (wanted.empty()) Fail("--from and --to leave no frame for the sheet", 2);
  CheckOutputFile(o.output, o.force);
  std::vector<SheetCell> cells;
  VisitFrames(o.fps, o.gentle, wanted, [&](const HeadlessFrame& f) {
    char label[32];
    std::snprintf(label, sizeof label, "%.2f s", TimeOfFrame(f.index, o.fps));
    cells.push_back({label, Thumbnail(f.frame)});
  });
  int width = 0, height = 0;
  const std::vector<uint32_t> sheet = ComposeSheet(cells, &width, &height);
  std::string error;
  if (!WritePng(o.output, sheet.data(), width, height, 6, &error))
    Fail(WriteFailure(o.output, errno, error, "nothing was written"));
  std::printf("capture: a sheet of %zu frames written to %s\n", cells.size(), o.output.c_str());
  return 0;
}

int CaptureVideo(const CaptureOptions& o) {
  const FrameRate rate = o.fps;
  const int64_t loading = LoadingFrames(rate), shownEnd = loading + MainLoopFrames(rate);
  const int64_t first = o.fromGiven ? FrameAtTime(o.from, rate) : o.noLoading ? loading : 0;
  if (first < 0)
    Fail("--from " + Seconds(o.from) + ": the loading's first frame is at " + Seconds(TimeOfFrame(0, rate)) +
             " at this frame rate", 2);
  if (first >= shownEnd)
    Fail("--from " + Seconds(o.from) + ": the show's last frame is at " + Seconds(TimeOfFrame(shownEnd - 1, rate)),
         2);
  int64_t end = o.toGiven ? FrameAtTime(o.to, rate) : std::numeric_limits<int64_t>::max();
  if (end <= first) Fail("--from and --to leave no frame at this frame rate", 2);

  std::string ffmpeg;
  if (o.kind == OutputKind::FOLDER) {
    CheckFrameFolder(o.output);
  } else {
    CheckOutputFile(o.output, o.force);
    ffmpeg = CheckFfmpeg(o);
    RemoveStalePartials(FolderOf(o.output));
  }
  CatchInterrupts();

  std::unique_ptr<FrameSink> sink = o.kind == OutputKind::FOLDER ? MakeFolderSink(o) : MakeVideoSink(o, ffmpeg);

  // The closing fade lasts about half a second; the exact number of held frames is known once
  // it has been rendered.
  const int64_t heldGuess = static_cast<int64_t>(std::ceil(rate.PerSecond() * 0.5));
  auto totals = [&](int64_t held) {
    const int64_t stop = std::min(end, shownEnd + held);
    return std::make_pair(stop - first, stop);
  };
  CaptureProgress progress(totals(heldGuess).first, totals(heldGuess).second, rate, isatty(2) != 0);

  int64_t written = 0;
  std::string error;
  bool failed = false;
  GentleFrames gentle;
  std::vector<uint32_t> lastShown;
  std::vector<int16_t> fade;
  auto write = [&](int64_t index, const uint32_t* frame, const int16_t* audio, int64_t samples) {
    if (failed) return;
    if (!sink->Write(frame, audio, samples, &error)) {
      failed = !error.empty();  // empty: an interrupt gave up the frame
      return;
    }
    ++written;
    progress.Update(written, index + 1);
  };

  HeadlessOptions h = ShowAt(rate, true);
  h.onFrame = [&](const HeadlessFrame& f) {
    if (interrupted || failed) return false;
    if (!f.frame) {  // the music's closing fade, after the last frame
      fade.insert(fade.end(), f.audio, f.audio + 2 * f.audioFrames);
      return true;
    }
    if (f.loading != (f.index < loading)) {
      error = "internal: the loading showed a different number of frames than expected";
      failed = true;
      return false;
    }
    const uint32_t* frame = Frame(f, rate, o.gentle ? &gentle : nullptr);
    if (f.index == shownEnd - 1) lastShown.assign(frame, frame + FRAME_W * FRAME_H);
    if (f.index >= first && f.index < end)
      write(f.index, frame, f.audio, f.audioFrames);
    else
      progress.Update(written, f.index + 1);
    return f.index + 1 < end;
  };
  RunHeadlessShow(h);

  // The music fades out after the last frame; the picture stays meanwhile, as on screen. The
  // held frames carry the fade's samples on the same schedule, the last padded with silence.
  if (!interrupted && !failed && end > shownEnd) {
    if (lastShown.empty()) {
      error = "internal: the show ended before its last frame";
      failed = true;
    }
    const int64_t fadeSamples = static_cast<int64_t>(fade.size() / 2), base = SamplesBefore(shownEnd, rate);
    int64_t held = 0;
    while (SamplesBefore(shownEnd + held, rate) - base < fadeSamples) ++held;
    fade.resize(static_cast<size_t>(SamplesBefore(shownEnd + held, rate) - base) * 2, 0);
    end = std::min(end, shownEnd + held);
    const auto [total, work] = totals(held);
    progress.SetTotal(total, work);
    for (int64_t i = std::max(first, shownEnd); i < end && !failed && !interrupted; ++i) {
      const int64_t from = SamplesBefore(i, rate) - base, to = SamplesBefore(i + 1, rate) - base;
      write(i, lastShown.data(), fade.data() + 2 * from, to - from);
    }
  }
  progress.Finish();

  const char* removed = o.kind == OutputKind::FOLDER ? "the frames written were removed" : "the unfinished video was removed";
  if (failed) {
    std::string ignored;
    sink->Finish(false, &ignored);
    Fail(WriteFailure(o.output, sink->WriteErrno(), error, removed));
  }
  const bool keep = written > 0;
  if (!sink->Finish(keep, &error)) Fail(WriteFailure(o.output, sink->WriteErrno(), error, removed));
  written = sink->Frames();
  const std::string length = Seconds(rate.Seconds(written));
  if (interrupted) {
    if (written > 0)
      std::fprintf(stderr, "capture: interrupted; the first %lld frames (%s) are in %s\n",
                   static_cast<long long>(written), length.c_str(), o.output.c_str());
    else
      std::fprintf(stderr, "capture: interrupted; nothing written\n");
    return 130;
  }
  std::printf("capture: %lld frames (%s, from %s) written to %s\n", static_cast<long long>(written), length.c_str(),
              Seconds(TimeOfFrame(first, rate)).c_str(), o.output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CaptureOptions o;
  std::string error;
  if (!ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), &o, &error))
    ExitWithUsageError("capture", error);
  if (o.help || o.version) {
    if (o.help) std::fputs(CAPTURE_USAGE, stdout);
    if (o.version) std::printf("capture %s\n", ProgramVersion());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Away from the show's files the tool runs in a private folder (as the programs do), so the
  // output is named from here first.
  if (!o.output.empty() && o.output[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) Fail(std::string("the working folder: ") + std::strerror(errno));
    o.output = std::string(here) + "/" + o.output;
  }
  EnterShowFolder("capture");
  CheckContent();
  switch (o.mode) {
    case CaptureMode::FRAME:
      return CaptureFrame(o);
    case CaptureMode::SHEET:
      return CaptureSheet(o);
    case CaptureMode::VIDEO:
      break;
  }
  return CaptureVideo(o);
}
