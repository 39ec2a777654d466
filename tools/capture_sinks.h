// Where a video capture's frames go: a video through ffmpeg, or a folder of PNG frames and a
// WAV file. Nothing exists on disk before the first frame (the show's start-up may still fail
// and end the process), and Finish(false) removes whatever was made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/capture_options.h"

// The show's frames as the headless run hands them over.
constexpr int FRAME_W = 640, FRAME_H = 480;

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // False on failure (*error, WriteErrno()) or, for a video, when an interrupt gave up the
  // frame in hand (*error empty).
  virtual bool Write(const uint32_t* frame, const int16_t* audio, int64_t samples, std::string* error) = 0;
  // keep: leave what was written as a playable whole; otherwise remove it.
  virtual bool Finish(bool keep, std::string* error) = 0;
  // Frames in the output (after Finish(true): all it holds).
  virtual int64_t Frames() const = 0;
  // ENOSPC or EFBIG when a write failed for want of room; 0 otherwise.
  virtual int WriteErrno() const = 0;
};

// The video of o.output, encoded by the ffmpeg at ffmpeg (checked beforehand).
std::unique_ptr<FrameSink> MakeVideoSink(const CaptureOptions& o, const std::string& ffmpeg);
// The frame folder o.output ("name/").
std::unique_ptr<FrameSink> MakeFolderSink(const CaptureOptions& o);

// Removes the unfinished videos that killed captures left in folder.
void RemoveStalePartials(const std::string& folder);

// The frame as the output wants it: each pixel an NxN block (--scale), or placed on a picture of
// --size as the programs place it on a screen; dst holds o.width x o.height pixels.
void OutputPicture(const uint32_t* frame, const CaptureOptions& o, uint32_t* dst);
