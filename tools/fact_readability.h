// Whether the invitation's facts can be read where the show puts them: each fact word of the
// zooming text (the name, edition, days, month, year and place) while it is on the canvas, and
// the facts picture from the moment it starts fading in. Fed frame by frame from a headless
// run (text_readability, show_analysis), it reads what the frame composed through the work
// stack's trace: which word was drawn where and at which size, and how strongly the canvas
// was faded toward white.
//
// A word's measure. The word picture's letters are its pixels at least half as bright as its
// brightest; its gaps the black pixels of its box. Mapped the way the sprite is drawn at that
// frame's size and place, the letters' mean luminance on the finished canvas against the gaps'
// is the contrast, and the contrast over the gaps' spread the clarity: the same measure and
// limits as a line of the pictures (ReadLine). A word also has to be big enough: while the
// show shrinks it, its letters are legible until they are MIN_LETTER_ROWS rows tall (about
// 4 rows of x-height, 10 pixels of the 640x480 screen); from there to its vanishing it is a
// fading speck, not text. Its display is the time from its pop until that size, and
// "readable" the share of the display in which it reads. Its whole time on the canvas, pop
// to vanishing, must not hold a white flash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "imaging/layer_stack.h"
#include "tools/text_lines.h"

constexpr double MIN_CONTRAST = 48, MIN_CLARITY = 1.5;
constexpr int MIN_LETTER_ROWS = 6;

struct LineReading {
  double contrast = 0, clarity = 0;
  bool Reads() const { return contrast >= MIN_CONTRAST && clarity >= MIN_CLARITY; }
};

// A line of a picture added onto the canvas: letters against the dark pixels between them,
// best over the canvas offsets -shift..shift each way (the shake moves the canvas by up to
// three pixels after the picture is added).
LineReading ReadLine(const uint32_t* canvas, const TextLine& line, int shift);

struct FactWordReport {
  int image = 0;
  std::string word;
  double start = -1;          // first frame drawn
  double onCanvas = 0;        // seconds drawn, pop to vanishing
  double display = 0;         // seconds drawn with letters at least MIN_LETTER_ROWS tall
  double readable = 0;        // seconds of the display in which it reads
  int flashAmount = 0;        // the strongest white cross-fade of a frame it is drawn in
  double Share() const { return display > 0 ? readable / display : 0; }
};

class FactReadability {
 public:
  // The fact words' images are found from the word lists; their pictures and the facts
  // picture are read from the show's work stack at the first frame, so create this before or
  // after start-up alike.
  explicit FactReadability(LayerStack& workStack);
  ~FactReadability();

  // Points the work stack's trace at this measure (one measure at a time) until Detach or the
  // end.
  void Attach();
  void Detach();
  // For a caller that owns the trace: pass on every traced call of the frame being composed.
  void Record(const LayerCall& call);
  // After each main-loop frame's composition: its show time, canvas and length in seconds.
  void Frame(double time, const uint32_t* canvas, double frameSeconds);

  // Also print every measured word frame's contrast and clarity there (+ where it reads).
  void PrintFrames(std::FILE* out) { frames_ = out; }

  const std::vector<FactWordReport>& Words() const { return words_; }
  // The facts picture: the start of its first readable stretch of at least half a second
  // after it starts (-1 if none), and every readable stretch.
  double FactsReadableFrom() const;
  const std::vector<std::pair<double, double>>& FactsSpans() const { return factsSpans_; }

  // One line per fact word (display, readable share, flash) and the facts picture's verdict.
  void Print(std::FILE* out) const;

 private:
  struct WordPicture {
    std::vector<uint8_t> letter;  // per source pixel: 1 letter, 2 gap, 0 neither
    int width = 0, height = 0, letterTop = 0, letterBottom = 0;
  };
  void Load();
  LineReading ReadWord(const uint32_t* canvas, const LayerCall& call, const WordPicture& p) const;

  LayerStack& stack_;
  bool loaded_ = false;
  std::vector<FactWordReport> words_;
  std::vector<WordPicture> pictures_;  // one per word report
  std::vector<TextLine> factsLines_;
  std::vector<std::pair<double, double>> factsSpans_;
  std::vector<LayerCall> calls_;  // this frame's
  double factsFrom_ = -1;
  std::FILE* frames_ = nullptr;
};
