// What the capture checks before the show starts (the content in the working folder, the
// output's folder and name, ffmpeg and its encoders, a time's frame) and its one-line failure
// reports. Each check that fails ends the tool with "capture: <what is wrong>" on stderr.
#pragma once

#include <cstdint>
#include <string>

#include "tools/capture_options.h"

// "capture: <message>" on stderr and the process ends with status.
[[noreturn]] void Fail(const std::string& message, int status = 1);

// The show's pack and soundtrack are readable in the working folder.
void CheckContent();
// An output file can be made at path: not a folder, not an existing file or link (unless
// force), and its folder takes a new file.
void CheckOutputFile(const std::string& path, bool force);
// A frame folder ("name/"): new in a writable folder, or empty and writable.
void CheckFrameFolder(const std::string& output);
// ffmpeg on PATH, able to encode what the options' output needs; returns its path.
std::string CheckFfmpeg(const CaptureOptions& o);
// The index of the frame at show time t, which must be one the show presents; otherwise the
// tool ends (status 2) naming option.
int64_t ShownFrameAt(double t, FrameRate rate, const char* option);

// The folder holding path ("." for a bare name).
std::string FolderOf(const std::string& path);
// t as "12.345 s".
std::string Seconds(double t);
// The one line for a write that failed: a full disk or the file-size limit named as such, and
// what became of the output; anything else as the write reported it (error).
std::string WriteFailure(const std::string& output, int errorNumber, const std::string& error,
                         const char* whatBecame);
