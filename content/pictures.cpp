// The seven invitation pictures and the blank one. Every picture is added onto a busy canvas
// (pixelated noise and plasma, blurs, flashes), so the words are large, bold and bright with
// a soft coloured glow; dim decoration stays below a third of full scale so it never competes.
#include "content/pictures.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "app/show_constants.h"

namespace {

// The event's lines, built from its facts.
std::string Words(std::initializer_list<std::string> parts) {
  std::string line;
  for (const std::string& p : parts) line += (line.empty() ? "" : " ") + p;
  return line;
}
const std::string NAME_AND_YEAR = Words({EVENT_NAME, EVENT_YEAR});
const std::string PLACE = Words({EVENT_TOWN, EVENT_REGION});

constexpr float PI = 3.14159265f;

const Rgb WHITE = {1.0f, 1.0f, 1.0f};
const Rgb GOLD = {1.0f, 0.82f, 0.35f};
const Rgb ORANGE = {1.0f, 0.5f, 0.12f};
const Rgb CYAN = {0.35f, 0.9f, 1.0f};
const Rgb BLUE = {0.25f, 0.55f, 1.0f};
const Rgb MAGENTA = {0.95f, 0.25f, 0.8f};

struct TextLook {
  FontId font;
  int size;
  Paint fill;
  Rgb glow;
  float tracking;
};

// Draws one line centred on column cx with its baseline at row `baseline`; the glow is a
// blurred copy of the letters (radius 2, three passes: about 6 pixels of halo).
void DrawLine(Canvas& canvas, const Fonts& fonts, const std::string& text, int cx, int baseline, const TextLook& look) {
  const TextBlock block = RenderText(fonts, look.font, look.size, text, look.tracking);
  const int x = cx - block.mask.width / 2;
  const int y = baseline - block.baseline;
  if (look.glow.r + look.glow.g + look.glow.b > 0) {
    const Mask halo = Blurred(block.mask, 2, 3);
    AddMask(canvas, halo, x - 6, y - 6, {look.glow, look.glow});
  }
  PaintMask(canvas, block.mask, x, y, look.fill);
}

// Widest line that fits in `width`, at most `size` pixels.
TextLook Fitted(const Fonts& fonts, TextLook look, const std::string& text, int width) {
  look.size = FitSize(fonts, look.font, look.size, width, text, look.tracking);
  return look;
}

// A thin anti-aliased line by distance to the segment.
void DrawSegment(Canvas& canvas, float ax, float ay, float bx, float by, float width, Rgb colour) {
  const int x0 = static_cast<int>(std::min(ax, bx) - width - 1), x1 = static_cast<int>(std::max(ax, bx) + width + 2);
  const int y0 = static_cast<int>(std::min(ay, by) - width - 1), y1 = static_cast<int>(std::max(ay, by) + width + 2);
  const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  PaintShape(
      canvas, x0, y0, x1, y1,
      [=](float x, float y) {
        float t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= width * 0.5f;
      },
      [=](float, float) { return colour; });
}

// A four-pointed sparkle: two thin diamonds crossed.
void DrawSparkle(Canvas& canvas, float cx, float cy, float size, Rgb colour) {
  const int r = static_cast<int>(size) + 2;
  PaintShape(
      canvas, static_cast<int>(cx) - r, static_cast<int>(cy) - r, static_cast<int>(cx) + r, static_cast<int>(cy) + r,
      [=](float x, float y) {
        const float ax = std::fabs(x - cx), ay = std::fabs(y - cy);
        return ax / size + ay / (size * 0.18f) <= 1.0f || ay / size + ax / (size * 0.18f) <= 1.0f;
      },
      [=](float, float) { return colour; });
}

// Receding floor grid under a horizon: dim lines converging on (160, horizon).
void DrawFloorGrid(Canvas& canvas, int horizon, Rgb colour) {
  for (int i = -8; i <= 8; ++i) DrawSegment(canvas, 160.0f, horizon, 160.0f + i * 60.0f, 200.0f, 1.0f, colour);
  for (int k = 1; k <= 6; ++k) {
    const float y = horizon + (200.0f - horizon) * (k * k) / 36.0f;
    DrawSegment(canvas, 0, y, 320, y, 1.0f, Scaled(colour, 0.4f + 0.6f * k / 6.0f));
  }
}

Picture MakeTitle(const Fonts& fonts) {
  Canvas c = MakeCanvas(PICTURE_WIDTH, PICTURE_HEIGHT);
  DrawFloorGrid(c, 150, {0.25f, 0.08f, 0.3f});
  DrawRing(c, 160, 84, 74, 3, Scaled(ORANGE, 0.55f), Scaled(MAGENTA, 0.45f));
  const TextLook name = {FONT_BOLD, 40, {WHITE, GOLD}, Scaled(ORANGE, 0.55f), 1};
  DrawLine(c, fonts, EVENT_NAME, 160, 78, Fitted(fonts, name, EVENT_NAME, 300));
  DrawLine(c, fonts, EVENT_YEAR, 160, 134, {FONT_BOLD, 52, {CYAN, BLUE}, Scaled(BLUE, 0.6f), 3});
  DrawLine(c, fonts, "invitation", 160, 186, {FONT_SANS, 14, {Scaled(WHITE, 0.85f), Scaled(WHITE, 0.85f)}, {0, 0, 0}, 5});
  return {TITLE_PICTURE, c, false};
}

// The organising group's emblem: twin peaks inside a double ring, the name underneath.
Picture MakeLogo(const Fonts& fonts) {
  Canvas c = MakeCanvas(PICTURE_WIDTH, PICTURE_HEIGHT);
  const float cx = 160, cy = 76;
  DrawRing(c, cx, cy, 62, 4, GOLD, ORANGE);
  DrawRing(c, cx, cy, 53, 1.5f, Scaled(CYAN, 0.7f), Scaled(BLUE, 0.7f));
  auto peak = [](float x, float y, float apexX, float apexY, float halfBase, float baseY) {
    if (y > baseY || y < apexY) return false;
    return std::fabs(x - apexX) <= halfBase * (y - apexY) / (baseY - apexY);
  };
  const float base = cy + 30;
  auto peaks = [=](float x, float y) {
    return peak(x, y, cx - 14, cy - 34, 30, base) || peak(x, y, cx + 18, cy - 20, 26, base);
  };
  AddMask(c, Blurred(ShapeMask(PICTURE_WIDTH, PICTURE_HEIGHT, peaks), 2, 3), -6, -6,
          {Scaled(ORANGE, 0.5f), Scaled(MAGENTA, 0.5f)});
  PaintShape(c, 0, 0, PICTURE_WIDTH, PICTURE_HEIGHT, peaks,
             [=](float, float y) { return Mix(WHITE, ORANGE, std::clamp((y - (cy - 34)) / 64.0f, 0.0f, 1.0f)); });
  DrawSegment(c, cx - 48, base + 1, cx + 48, base + 1, 2, Scaled(CYAN, 0.9f));
  DrawLine(c, fonts, "mirtalo", 160, 176, {FONT_BOLD, 34, {WHITE, GOLD}, Scaled(ORANGE, 0.5f), 6});
  return {LOGO_PICTURE, c, false};
}

// The competitions run under a white flash, a shake, blurs along the rows and the columns
// (radius up to 31, twice) and a solarize. So: three lines of two entries, bold 28 pixels with
// near-white cores and loose tracking, 46 rows apart, so a blur of moderate radius still
// leaves each letter's core brighter than the gaps, and a column blur does not run two lines
// into one.
Picture MakeCompetitions(const Fonts& fonts) {
  Canvas c = MakeCanvas(PICTURE_WIDTH, PICTURE_HEIGHT);
  DrawLine(c, fonts, "competitions", 160, 38, {FONT_BOLD, 34, {WHITE, GOLD}, Scaled(ORANGE, 0.6f), 1});
  const TextLook entry = {FONT_BOLD, 28, {WHITE, Mix(WHITE, CYAN, 0.4f)}, Scaled(BLUE, 0.45f), 2};
  for (int i = 0; i < 3; ++i) {
    const char* line = EVENT_COMPETITIONS[i];
    DrawLine(c, fonts, line, 160, 92 + i * 46, Fitted(fonts, entry, line, 300));
  }
  return {COMPETITIONS_PICTURE, c, false};
}

// The facts fade in over the busy canvas from 44.5 s, at a level rising by 32 a second, and are
// added, never drawn over it: the letters stand out by their brightness alone. So they are
// pure white (a glow would only brighten the gaps between them) and bold, and the picture
// reads from the moment its level lifts the letters about 48 above the ground. Four lines
// (FACTS_LINES), the name and year the largest, each inside a band of rows 8 or more from the
// top and bottom edges. The facts and the credits cross-fade (61.5-63.5 s), one picture over
// the other, so the bands sit in the rows the credits' lines leave empty (CREDIT_BASELINES),
// two rows or more away from them.
struct Band {
  int top, bottom;  // rows [top, bottom) the line's ink must stay in
  int maxSize;
};
const Band FACTS_BANDS[4] = {{8, 26, 24}, {52, 88, 44}, {110, 142, 40}, {169, 192, 36}};
const int CREDIT_BASELINES[3] = {46, 108, 162};

// Ink rows of a mask: the first and one past the last row with any coverage.
std::pair<int, int> InkRows(const Mask& m) {
  int top = m.height, bottom = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (m.At(x, y) > 0) {
        top = std::min(top, y);
        bottom = y + 1;
        break;
      }
  return {top, bottom};
}

Picture MakeFacts(const Fonts& fonts) {
  Canvas c = MakeCanvas(PICTURE_WIDTH, PICTURE_HEIGHT);
  const Paint white = {WHITE, WHITE};
  for (int i = 0; i < 4; ++i) {
    const Band& band = FACTS_BANDS[i];
    const std::string line = FACTS_LINES[i];
    // The largest size up to the band's whose ink fits the band and 300 columns.
    TextBlock block;
    std::pair<int, int> ink;
    for (int size = FitSize(fonts, FONT_BOLD, band.maxSize, 300, line, 1);; --size) {
      block = RenderText(fonts, FONT_BOLD, size, line, 1);
      ink = InkRows(block.mask);
      if (ink.second - ink.first <= band.bottom - band.top || size <= 8) break;
    }
    const int y = band.top + (band.bottom - band.top - (ink.second - ink.first)) / 2 - ink.first;
    PaintMask(c, block.mask, 160 - block.mask.width / 2, y, white);
  }
  return {FACTS_PICTURE, c, false};
}

// Each row: the role in light cyan, right-aligned to a column, and the name in bold gold left
// of it, with a dim sparkle between them; the block of both columns is centred.
Picture MakeCredits(const Fonts& fonts) {
  Canvas c = MakeCanvas(PICTURE_WIDTH, PICTURE_HEIGHT);
  struct Credit {
    const char* role;
    const char* who;
  };
  const Credit credits[] = {{"code + pictures", "mirtalo"}, {"music", "dralvenk"}, {"font", "dejavu"}};
  const TextLook role = {FONT_SANS, 18, {Scaled(CYAN, 0.95f), Scaled(CYAN, 0.95f)}, {0, 0, 0}, 1};
  const TextLook who = {FONT_BOLD, 24, {WHITE, GOLD}, Scaled(ORANGE, 0.45f), 1};
  TextBlock roles[3], names[3];
  int roleWidth = 0, nameWidth = 0;
  for (int i = 0; i < 3; ++i) {
    roles[i] = RenderText(fonts, role.font, role.size, credits[i].role, role.tracking);
    names[i] = RenderText(fonts, who.font, who.size, credits[i].who, who.tracking);
    roleWidth = std::max(roleWidth, roles[i].mask.width);
    nameWidth = std::max(nameWidth, names[i].mask.width);
  }
  constexpr int GAP = 20;
  const int roleRight = (PICTURE_WIDTH - roleWidth - GAP - nameWidth) / 2 + roleWidth;
  for (int i = 0; i < 3; ++i) {
    const int y = CREDIT_BASELINES[i];
    PaintMask(c, roles[i].mask, roleRight - roles[i].mask.width, y - roles[i].baseline, role.fill);
    const int x = roleRight + GAP;
    AddMask(c, Blurred(names[i].mask, 2, 3), x - 6, y - names[i].baseline - 6, {who.glow, who.glow});
    PaintMask(c, names[i].mask, x, y - names[i].baseline, who.fill);
    DrawSparkle(c, roleRight + GAP / 2.0f, y - 7, 4, Scaled(GOLD, 0.45f));
  }
  return {CREDITS_PICTURE, c, false};
}

Picture MakeSeeYou(const Fonts& fonts) {
  Canvas c = MakeCanvas(PICTURE_WIDTH, PICTURE_HEIGHT);
  const TextLook big = {FONT_BOLD, 48, {WHITE, GOLD}, Scaled(ORANGE, 0.6f), 1};
  DrawLine(c, fonts, "see you", 160, 78, big);
  DrawLine(c, fonts, "there!", 160, 126, big);
  DrawLine(c, fonts, NAME_AND_YEAR, 160, 164, {FONT_BOLD, 20, {CYAN, BLUE}, Scaled(BLUE, 0.5f), 1});
  DrawLine(c, fonts, Words({PLACE, "-", EVENT_FIRST_DAY, "to", EVENT_LAST_DAY, EVENT_MONTH}), 160, 188,
           {FONT_SANS, 12, {Scaled(WHITE, 0.8f), Scaled(WHITE, 0.8f)}, {0, 0, 0}, 0});
  const float spots[][3] = {{36, 40, 9}, {286, 30, 7}, {270, 104, 10}, {48, 116, 6}, {22, 176, 5}, {300, 180, 6}};
  for (const auto& s : spots) DrawSparkle(c, s[0], s[1], s[2], Mix(GOLD, WHITE, 0.5f));
  return {FAREWELL_PICTURE, c, false};
}

// Shown for four seconds with grey noise (up to 63 per channel) added on top, so its colours
// stay in the middle of the range to keep their hue.
Picture MakeLoading(const Fonts& fonts) {
  Canvas c = MakeCanvas(PICTURE_WIDTH, PICTURE_HEIGHT);
  DrawLine(c, fonts, "loading", 160, 96, {FONT_BOLD, 30, {Scaled(CYAN, 0.8f), Scaled(BLUE, 0.8f)}, Scaled(BLUE, 0.35f), 4});
  const float x0 = 80, x1 = 240, y0 = 112, y1 = 122;
  DrawSegment(c, x0, y0, x1, y0, 1.5f, Scaled(CYAN, 0.6f));
  DrawSegment(c, x0, y1, x1, y1, 1.5f, Scaled(CYAN, 0.6f));
  DrawSegment(c, x0, y0, x0, y1, 1.5f, Scaled(CYAN, 0.6f));
  DrawSegment(c, x1, y0, x1, y1, 1.5f, Scaled(CYAN, 0.6f));
  for (int i = 0; i < 12; ++i) {
    const float bx = x0 + 4 + i * 13.0f;
    const float t = i / 11.0f;
    PaintShape(
        c, static_cast<int>(bx), static_cast<int>(y0 + 3), static_cast<int>(bx + 10), static_cast<int>(y1 - 2),
        [=](float x, float y) { return x >= bx && x <= bx + 9 && y >= y0 + 3 && y <= y1 - 3; },
        [=](float, float) { return Scaled(Mix(CYAN, MAGENTA, t), 0.55f + 0.3f * std::sin(t * PI)); });
  }
  DrawLine(c, fonts, WINDOW_TITLE, 160, 176,
           {FONT_SANS, 12, {Scaled(WHITE, 0.6f), Scaled(WHITE, 0.6f)}, {0, 0, 0}, 1});
  return {LOADING_PICTURE, c, false};
}

}  // namespace

void DrawRing(Canvas& canvas, float cx, float cy, float radius, float thickness, Rgb inner, Rgb outer) {
  const float r0 = radius - thickness * 0.5f, r1 = radius + thickness * 0.5f;
  const int x0 = static_cast<int>(cx - r1 - 1), x1 = static_cast<int>(cx + r1 + 2);
  const int y0 = static_cast<int>(cy - r1 - 1), y1 = static_cast<int>(cy + r1 + 2);
  PaintShape(
      canvas, x0, y0, x1, y1,
      [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy);
        return d >= r0 && d <= r1;
      },
      [=](float, float y) { return Mix(inner, outer, std::clamp((y - (cy - radius)) / (2 * radius), 0.0f, 1.0f)); });
}

std::vector<Picture> MakePictures(const Fonts& fonts) {
  std::vector<Picture> pictures;
  pictures.push_back(MakeLogo(fonts));
  pictures.push_back(MakeTitle(fonts));
  pictures.push_back(MakeCompetitions(fonts));
  pictures.push_back(MakeFacts(fonts));
  pictures.push_back(MakeCredits(fonts));
  pictures.push_back({BLANK_PICTURE, MakeCanvas(PICTURE_WIDTH, PICTURE_HEIGHT), false});
  pictures.push_back(MakeSeeYou(fonts));
  pictures.push_back(MakeLoading(fonts));
  return pictures;
}
