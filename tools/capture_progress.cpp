/*
 * Turns frame counts into a status text on stderr, held back by a clock. Update runs for each
 * frame but returns early until next_ has passed; then Line builds the text from the totals and
 * the measured times, and Finish wipes the terminal line.
 */
#include "tools/capture_progress.h"

#include <cstdio>

namespace {

// Rounds to the nearest second and has no hours: 59.6 gives 1:00 and 3725 gives 62:05.
std::string Clock(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

CaptureProgress::CaptureProgress(int64_t total, int64_t work, FrameRate rate, bool terminal)
    : total_(total), work_(work), rate_(rate), terminal_(terminal) {
  start_ = next_ = std::chrono::steady_clock::now();
  if (!terminal_) next_ += std::chrono::seconds(10);  // short runs stay quiet in logs
}

void CaptureProgress::SetTotal(int64_t total, int64_t work) {
  total_ = total;
  work_ = work;
}

std::string CaptureProgress::Line(int64_t written, int64_t rendered, double elapsed) const {
  const double video = rate_.Seconds(written);
  char text[160];
  std::snprintf(text, sizeof text, "capture: %lld/%lld frames, %.1f of %.1f s", static_cast<long long>(written),
                static_cast<long long>(total_), video, rate_.Seconds(total_));
  std::string line = text;
  // Speed and time left from the writing so far; the frames before --from render several
  // times faster, so while only they run the estimate comes from them.
  const auto now = std::chrono::steady_clock::now();
  // The clock starts when frame 1 is already written, so it spans written - 1 frames: at 60 fps,
  // 61 frames with 0.5 s since the first give 2.00x.
  const double writing = written > 1 ? std::chrono::duration<double>(now - firstWrite_).count() : 0;
  if (writing > 0) {
    std::snprintf(text, sizeof text, ", %.2fx real time", rate_.Seconds(written - 1) / writing);
    line += text + (", " + Clock(writing * static_cast<double>(total_ - written) / (written - 1)) + " left");
  } else if (rendered > 0 && work_ > rendered) {
    line += ", " + Clock(elapsed * static_cast<double>(work_ - rendered) / rendered) + " left";
  }
  return line;
}

void CaptureProgress::Update(int64_t written, int64_t rendered) {
  const auto now = std::chrono::steady_clock::now();
  // Must come before the early return, or the start of the writing would be missed.
  if (written == 1) firstWrite_ = now;
  if (now < next_) return;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  if (terminal_) {
    next_ = now + std::chrono::milliseconds(250);
    // The escape clears what a longer earlier line would leave behind.
    std::fprintf(stderr, "\r%s\033[K", Line(written, rendered, elapsed).c_str());
    shown_ = true;
  } else {
    std::fprintf(stderr, "%s\n", Line(written, rendered, elapsed).c_str());
    next_ = now + std::chrono::seconds(10);
  }
}

void CaptureProgress::Finish() {
  if (terminal_ && shown_) std::fprintf(stderr, "\r\033[K");
  shown_ = false;
}
