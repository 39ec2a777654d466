// The capture's stop signals. The first Ctrl+C (or SIGTERM, SIGHUP) asks the capture to stop
// after the frame in hand, keeping what is written; a second ends the tool at once, after
// killing the encoder and removing its unfinished file.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>

// Set by the first stop signal.
extern volatile std::sig_atomic_t interrupted;

// Installs the handlers; a closed pipe and the file-size limit become errors to report.
void CatchInterrupts();

// What a second signal must undo while it exists: the encoder's process and the file it writes.
void NoteUnfinishedFile(const std::string& path);
void NoteRunningEncoder(pid_t pid);
// Nothing is left to undo.
void ForgetUnfinished();
