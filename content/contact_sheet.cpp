/*
 * Paints a labelled sheet of pictures and the shaded mesh view that fills one of its cells.
 * MakeContactSheet splits the pictures into full-size ones and word pictures and lays out the
 * words before it has a canvas, because the sheet's height depends on how many rows they fill. It
 * then paints the background, the cells and the labels over it. ShadedMesh rotates the mesh,
 * projects it and paints its triangles from far to near, so no depth buffer is needed.
 */
#include "content/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "content/words.h"

namespace {

constexpr int GUTTER = 12;
constexpr int COLUMNS = 4;
// Each column has a gutter on its left and the last one also on its right: 4 columns take 5
// gutters, 60 pixels.
constexpr int SHEET_WIDTH = COLUMNS * PICTURE_WIDTH + (COLUMNS + 1) * GUTTER;
constexpr int LABEL_HEIGHT = 16;
const Rgb SHEET_GREY = {0.16f, 0.16f, 0.18f};
const Rgb LABEL_COLOUR = {0.85f, 0.85f, 0.85f};

void Label(Canvas& sheet, const Fonts& fonts, const std::string& text, int x, int y, int size = 11) {
  const TextBlock t = RenderText(fonts, FONT_SANS, size, text);
  // The baseline lands 12 rows below y at any font size.
  PaintMask(sheet, t.mask, x, y + LABEL_HEIGHT - 4 - t.baseline, {LABEL_COLOUR, LABEL_COLOUR});
}

// The loops are clipped to the canvas, so a rectangle partly or wholly outside it never makes At
// go out of range.
void FillRect(Canvas& c, int x, int y, int w, int h, Rgb colour) {
  for (int j = std::max(y, 0); j < std::min(y + h, c.height); ++j)
    for (int i = std::max(x, 0); i < std::min(x + w, c.width); ++i) c.At(i, j) = colour;
}

void Place(Canvas& sheet, const Canvas& picture, int x, int y) {
  // The frame is filled first, one pixel larger on each side; the black then covers all but that
  // rim and clears the ground for the picture.
  FillRect(sheet, x - 1, y - 1, picture.width + 2, picture.height + 2, {0.35f, 0.35f, 0.38f});
  FillRect(sheet, x, y, picture.width, picture.height, {0, 0, 0});
  AddCanvas(sheet, picture, x, y);
}

}  // namespace

Canvas ShadedMesh(const BallMesh& mesh, int width, int height, double scale) {
  Canvas c = MakeCanvas(width, height);
  const double ay = 0.5, ax = 0.35, cx = width * 0.5, cy = height * 0.5;
  std::vector<std::array<double, 3>> p;
  for (const auto& v : mesh.positions) {
    // A turn about the y axis, then one about the x axis; the order matters, as swapping them
    // gives another view.
    const double x1 = v[0] * std::cos(ay) + v[2] * std::sin(ay), z1 = -v[0] * std::sin(ay) + v[2] * std::cos(ay);
    const double y2 = v[1] * std::cos(ax) - z1 * std::sin(ax), z2 = v[1] * std::sin(ax) + z1 * std::cos(ax);
    p.push_back({cx + x1 * scale, cy - y2 * scale, z2});
  }
  std::vector<std::pair<double, int>> order;
  for (size_t i = 0; i < mesh.faces.size(); ++i) {
    const auto& f = mesh.faces[i];
    // The sum of the three depths sorts like their mean. Larger z is nearer, so ascending order
    // paints near faces last; equal sums fall back to the face index, which keeps the result
    // repeatable.
    order.push_back({p[f[0]][2] + p[f[1]][2] + p[f[2]][2], static_cast<int>(i)});
  }
  std::sort(order.begin(), order.end());
  for (const auto& [depth, index] : order) {
    const auto& f = mesh.faces[index];
    const auto &a = p[f[0]], &b = p[f[1]], &d = p[f[2]];
    // Screen y points down, so a face turned toward the viewer (+z) winds clockwise here.
    const double area = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
    const double ux = b[0] - a[0], uy = a[1] - b[1], uz = b[2] - a[2];
    const double vx = d[0] - a[0], vy = a[1] - d[1], vz = d[2] - a[2];
    const double nz = ux * vy - uy * vx;
    const double len = std::sqrt(std::pow(uy * vz - uz * vy, 2) + std::pow(uz * vx - ux * vz, 2) + nz * nz);
    // A face square to the viewer gets 1.0 and one seen edge-on 0.15; the floor of 1e-9 avoids
    // dividing by zero for a face without area.
    const float light = static_cast<float>(0.15 + 0.85 * std::fabs(nz) / std::max(len, 1e-9));
    const int x0 = static_cast<int>(std::min({a[0], b[0], d[0]})), x1 = static_cast<int>(std::max({a[0], b[0], d[0]})) + 2;
    const int y0 = static_cast<int>(std::min({a[1], b[1], d[1]})), y1 = static_cast<int>(std::max({a[1], b[1], d[1]})) + 2;
    auto edge = [](double px, double py, const std::array<double, 3>& s, const std::array<double, 3>& e) {
      return (e[0] - s[0]) * (py - s[1]) - (e[1] - s[1]) * (px - s[0]);
    };
    // Makes the edge tests accept either winding: (0,0), (10,0), (0,-10) has area -100, and each
    // edge value of an inside point is negative until multiplied by -1.
    const double sign = area < 0 ? -1 : 1;
    PaintShape(
        c, x0, y0, x1, y1,
        [&](float x, float y) {
          return edge(x, y, a, b) * sign >= 0 && edge(x, y, b, d) * sign >= 0 && edge(x, y, d, a) * sign >= 0;
        },
        [&](float, float) { return Rgb{0.75f * light, 0.75f * light, 0.75f * light}; });
  }
  return c;
}

Canvas MakeContactSheet(const Fonts& fonts, const std::vector<Picture>& pictures, const BallMesh& mesh) {
  std::vector<const Picture*> full, words;
  for (const Picture& p : pictures) (p.word ? words : full).push_back(&p);

  // Word pictures flow in rows under the full pictures; measure them first.
  struct Spot {
    const Picture* picture;
    int x, y;
  };
  std::vector<Spot> spots;
  // Rounds up: 8 full pictures and the mesh make (8 + 1 + 3) / 4 = 3 rows.
  const int fullRows = (static_cast<int>(full.size()) + 1 + COLUMNS - 1) / COLUMNS;  // + 1 for the mesh
  int y = GUTTER + fullRows * (LABEL_HEIGHT + PICTURE_HEIGHT + GUTTER) + LABEL_HEIGHT + 6;
  int x = GUTTER, rowHeight = 0;
  for (const Picture* w : words) {
    const int cellWidth = std::max(w->canvas.width, 60);
    if (x + cellWidth > SHEET_WIDTH - GUTTER) {
      x = GUTTER;
      y += rowHeight + LABEL_HEIGHT + GUTTER;
      rowHeight = 0;
    }
    spots.push_back({w, x, y});
    x += cellWidth + GUTTER;
    rowHeight = std::max(rowHeight, w->canvas.height);
  }
  const int height = y + rowHeight + LABEL_HEIGHT + GUTTER;

  Canvas sheet = MakeCanvas(SHEET_WIDTH, height);
  FillRect(sheet, 0, 0, SHEET_WIDTH, height, SHEET_GREY);
  // Runs one step past the last picture; that extra cell holds the mesh.
  for (size_t i = 0; i <= full.size(); ++i) {
    const int px = GUTTER + static_cast<int>(i % COLUMNS) * (PICTURE_WIDTH + GUTTER);
    const int py = GUTTER + static_cast<int>(i / COLUMNS) * (LABEL_HEIGHT + PICTURE_HEIGHT + GUTTER);
    if (i < full.size()) {
      Label(sheet, fonts, full[i]->name, px, py);
      Place(sheet, full[i]->canvas, px, py + LABEL_HEIGHT);
    } else {
      Label(sheet, fonts, "data/spiky.ASE (shaded view)", px, py);
      Place(sheet, ShadedMesh(mesh, PICTURE_WIDTH, PICTURE_HEIGHT, 0.95), px, py + LABEL_HEIGHT);
    }
  }
  const int wordsTop = GUTTER + fullRows * (LABEL_HEIGHT + PICTURE_HEIGHT + GUTTER);
  Label(sheet, fonts, "word pictures as the screen shows them (the files store red and blue exchanged)", GUTTER,
        wordsTop - 4, 12);
  for (const Spot& s : spots) {
    Place(sheet, AsShown(s.picture->canvas), s.x, s.y);
    // Drops the five characters of "data/"; substr throws if a name is shorter than that.
    Label(sheet, fonts, s.picture->name.substr(5), s.x, s.y + s.picture->canvas.height + 1, 10);
  }
  return sheet;
}
