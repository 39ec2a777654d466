// What the start-up sets up so that a failing run leaves nothing behind: while the pack's
// files exist, SIGINT, SIGTERM, SIGHUP and SIGQUIT remove them before the signal ends the
// process as it would have; and for the whole run, running out of memory is one line on
// stderr and exit status 1 (after the same removal), never an abort.
#pragma once

#include <signal.h>

// Installs the signal handlers for its lifetime; the previous ones (SDL's, which turn SIGINT
// and SIGTERM into a quit message for the main loop) come back when it ends.
class ExtractionSignalGuard {
 public:
  ExtractionSignalGuard();
  ~ExtractionSignalGuard();
  ExtractionSignalGuard(const ExtractionSignalGuard&) = delete;
  ExtractionSignalGuard& operator=(const ExtractionSignalGuard&) = delete;

 private:
  struct sigaction previous_[4];
};

// Makes every failed allocation print "<program>: out of memory" and end the process with
// status 1, after removing the extracted files.
void ExitOnOutOfMemory();
