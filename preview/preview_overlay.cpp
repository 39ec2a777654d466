/*
 * Writes the preview's state and the frame's drawing steps as text over the picture. OverlayLines
 * puts position, cue and loop first, then the steps as DescribeCalls shortens them, wrapped to the
 * picture's width. DrawOverlay relies on that order: the first three lines go to the top, the rest
 * to the bottom. It changes the given pixels in place, so a second call on the same buffer would
 * darken the bands again.
 */
#include "preview/preview_overlay.h"

#include <cstdio>

#include "app/show_constants.h"
#include "tools/contact_sheet.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;
constexpr int SCALE = 2;                       // 3x5 glyphs drawn 6x10, 8 pixels apart
constexpr int LINE_HEIGHT = 12;
// Leaves 4 pixels free at each side, with 8 pixels to a character.
constexpr int COLUMNS = (WIDTH - 8) / (4 * SCALE);  // 79
constexpr uint32_t INK = 0xFFFF40;

// Null for an index without a name; Describe then prints the number instead.
const char* ImageName(int index) {
  switch (index) {
    case IMAGE_LOGO: return "logo";
    case IMAGE_TITLE: return "title";
    case IMAGE_OBJECT: return "ball";
    case IMAGE_COMPETITIONS: return "competitions";
    case IMAGE_FACTS: return "facts";
    case IMAGE_CREDITS: return "credits";
    case IMAGE_FAREWELL: return "farewell";
    case SLOT_WHITE: return "white";
    case SLOT_BLACK: return "black";
    default: return nullptr;
  }
}

std::string Describe(const LayerCall& c) {
  char text[64];
  switch (c.op) {
    case OP_BLUR_ROWS: std::snprintf(text, sizeof text, "blur rows %d", c.args[4]); break;
    case OP_BLUR_COLUMNS: std::snprintf(text, sizeof text, "blur columns %d", c.args[4]); break;
    case OP_ADD_SCALED: {
      const char* name = ImageName(c.args[1]);
      if (name)
        std::snprintf(text, sizeof text, "add %s %d", name, c.args[2]);
      else
        std::snprintf(text, sizeof text, "add image %d %d", c.args[1], c.args[2]);
      break;
    }
    case OP_CROSS_FADE:
      // The slot in args[2] picks the word: white makes it a flash, black a fade to black.
      std::snprintf(text, sizeof text, "%s %d", c.args[2] == SLOT_WHITE ? "flash" : c.args[2] == SLOT_BLACK ? "to black" : "fade",
                    c.args[3]);
      break;
    case OP_DRAW_SPRITE_SCALED: return "words";
  }
  return text;
}

// Fills the lines' band with the frame darkened to a quarter, so the text reads over any picture.
void DarkenBand(uint32_t* frame, int top, int rows) {
  // The mask drops bits shifted in from the neighbouring channel: 0x80FF40 becomes 0x203FD0, then
  // 0x203F10, a quarter of each. Only the lower edge is clipped, so top must not be negative.
  for (int y = top; y < top + rows && y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) frame[y * WIDTH + x] = (frame[y * WIDTH + x] >> 2) & 0x3F3F3F;
}

}  // namespace

std::vector<std::string> DescribeCalls(const std::vector<LayerCall>& calls) {
  std::vector<std::string> out;
  int words = 0;
  size_t wordsAt = 0;
  for (const LayerCall& c : calls) {
    if (c.op == OP_DRAW_SPRITE_SCALED) {
      // The first sprite call keeps a place in the list, filled after the loop once the count is
      // known. Blur, sprite, sprite, fade give three entries, with "words 2" in the middle.
      if (words++ == 0) {
        wordsAt = out.size();
        out.push_back("");
      }
      continue;
    }
    out.push_back(Describe(c));
  }
  if (words > 0) out[wordsAt] = "words " + std::to_string(words);
  return out;
}

std::vector<std::string> OverlayLines(const PreviewControl& control, const std::vector<LayerCall>& calls) {
  std::vector<std::string> lines;
  char text[128];
  const char* state = control.paused ? "paused" : control.SoundPlays() ? "playing" : "playing, muted";
  std::snprintf(text, sizeof text, "%.3f s  frame %lld of %lld  %gx %s", static_cast<double>(control.Time()),
                static_cast<long long>(control.frame), static_cast<long long>(control.lastFrame), control.Speed(),
                state);
  lines.push_back(text);
  const int cue = CueAt(control.frame);
  // CueAt gives -1 before the first cue, which must not index CUE_TIMES.
  std::snprintf(text, sizeof text, "cue: %s (from %.3f s)", CueName(cue), cue < 0 ? 0.0 : CUE_TIMES[cue]);
  lines.push_back(text);
  if (control.loopStart < 0 && control.loopEnd < 0) {
    lines.push_back("loop: not set ([ and ] set it)");
  } else {
    auto end = [](int64_t frame) {
      char t[32] = "unset";
      if (frame >= 0) std::snprintf(t, sizeof t, "%.3f s", static_cast<double>(ClockTime(frame, PREVIEW_RATE)));
      return std::string(t);
    };
    // The strings from end() live until the call returns, so their pointers hold. With only the
    // start set, at frame 60, the line reads "loop: 1.000 s to unset (needs an end after its
    // start)".
    std::snprintf(text, sizeof text, "loop: %s to %s %s", end(control.loopStart).c_str(), end(control.loopEnd).c_str(),
                  !control.LoopValid() ? "(needs an end after its start)" : control.loopOn ? "on" : "off");
    lines.push_back(text);
  }
  std::string line = "steps:";
  for (const std::string& d : DescribeCalls(calls)) {
    const std::string item = (line.back() == ':' ? " " : ", ") + d;
    // A line of 70 characters and the item ", words 12" make 80, over the 79 columns, so the item
    // opens a new line, indented by one space.
    if (line.size() + item.size() > COLUMNS) {
      lines.push_back(line + ",");
      line = " " + d;
    } else {
      line += item;
    }
  }
  if (line == "steps:") line += " none traced";
  lines.push_back(line);
  return lines;
}

void DrawOverlay(uint32_t* frame, const std::vector<std::string>& lines) {
  const int top = static_cast<int>(lines.size() < 3 ? lines.size() : 3);
  const int bottom = static_cast<int>(lines.size()) - top;
  // Bands are darkened before their text is drawn, or the ink would darken too. Three lines take
  // 40 rows, with text from rows 3, 15 and 27.
  DarkenBand(frame, 0, top * LINE_HEIGHT + 4);
  for (int i = 0; i < top; ++i) DrawLabel(frame, WIDTH, HEIGHT, 4, 3 + i * LINE_HEIGHT, lines[i], SCALE, INK);
  // Counts up from the lower edge: one line gives a band from row 464 with its text at 467.
  const int start = HEIGHT - bottom * LINE_HEIGHT - 4;
  if (bottom > 0) DarkenBand(frame, start, bottom * LINE_HEIGHT + 4);
  for (int i = 0; i < bottom; ++i)
    DrawLabel(frame, WIDTH, HEIGHT, 4, start + 3 + i * LINE_HEIGHT, lines[top + i], SCALE, INK);
}
