#include "tools/capture_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

volatile std::sig_atomic_t interrupted = 0;

namespace {

// Read by the handler, so plain storage set before it can be needed: the encoder and its
// unfinished file (set while they exist).
volatile pid_t runningEncoder = -1;
char unfinishedFile[4096];

void OnInterrupt(int) {
  if (!interrupted) {
    interrupted = 1;  // the first stops the show after the frame in hand, keeping what is written
    return;
  }
  if (runningEncoder > 0) kill(runningEncoder, SIGKILL);
  if (unfinishedFile[0]) unlink(unfinishedFile);
  _exit(130);
}

}  // namespace

void CatchInterrupts() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, OnInterrupt);
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe to ffmpeg is an error to report, not a death
  // Past the file-size limit (ulimit -f) a write fails with EFBIG, reported like a full disk,
  // instead of the process dying; ffmpeg inherits this.
  std::signal(SIGXFSZ, SIG_IGN);
}

void NoteUnfinishedFile(const std::string& path) {
  if (path.size() < sizeof unfinishedFile) std::memcpy(unfinishedFile, path.c_str(), path.size() + 1);
}

void NoteRunningEncoder(pid_t pid) { runningEncoder = pid; }

void ForgetUnfinished() {
  runningEncoder = -1;
  unfinishedFile[0] = '\0';
}
