// page_assets: what the web page needs from the show, made at build time from the show's own
// facts and pictures, so that the page never holds a second copy of them:
//
//   page_assets page TEMPLATE OUTPUT      the page with its @TOKENS@ filled from the event's
//                                         facts (app/show_constants.h): title, description,
//                                         the facts as HTML, the schema.org Event as JSON-LD;
//                                         and the release's video and archive names
//   page_assets card FRAME.png OUTPUT.png the link preview, 1200x630: the canvas of a frame the
//                                         capture tool wrote at --scale 1, each canvas pixel
//                                         3x3, centred on black
//   page_assets icons PACK FOLDER         favicon.ico (32x32) and touch-icon.png (180x180) from
//                                         the emblem of the logo picture in the pack
//
// Every error is one line on stderr and exit status 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/show_constants.h"
#include "assets/pak_archive.h"
#include "assets/picture_loader.h"
#include "imaging/image.h"
#include "launch/command_line.h"
#include "tools/picture_files.h"

namespace {

constexpr int CARD_W = 1200, CARD_H = 630;
constexpr int CANVAS_W = 320, CANVAS_H = 200;
constexpr int CARD_SCALE = 3;  // 960x600: the largest whole scale of the canvas that fits
// The logo picture's emblem (the ringed mountains) lies in this square of the 320x200 picture;
// measured on the built picture, its pixels above 15% grey in the rows above the name fill
// columns 96-223 and rows 12-139.
constexpr int EMBLEM_X = 96, EMBLEM_Y = 12, EMBLEM_SIZE = 128;

bool Fail(const std::string& message) {
  std::fprintf(stderr, "page_assets: %s\n", message.c_str());
  return false;
}

bool ReadAll(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot read " + path);
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return Fail("cannot write " + path);
  return true;
}

// ---- Text -------------------------------------------------------------------------------

std::string Html(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A JSON string literal that is also safe inside a <script> element ("</" never appears).
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '/') {
      out += "\\/";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

struct Facts {
  std::string name, edition, dates, firstDate, lastDate, place, competitions, about, description;
};

Facts EventFacts() {
  Facts f;
  f.name = std::string(EVENT_NAME) + " " + EVENT_YEAR;
  f.edition = std::string("the ") + EVENT_EDITION + " edition";
  const std::string monthYear = std::string(" ") + EVENT_MONTH + " " + EVENT_YEAR;
  f.dates = std::string(EVENT_FIRST_DAY) + " - " + EVENT_LAST_DAY + monthYear;
  f.firstDate = EVENT_FIRST_DAY + monthYear;
  f.lastDate = EVENT_LAST_DAY + monthYear;
  f.place = std::string(EVENT_TOWN) + ", " + EVENT_REGION;
  for (const char* c : EVENT_COMPETITIONS) f.competitions += (f.competitions.empty() ? "" : ", ") + std::string(c);
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(END_TIME));
  f.about = "This page plays the invitation to " + f.name + ": a " + seconds +
            "-second real-time show with its soundtrack, drawn in your browser.";
  f.description = "The " + std::string(EVENT_EDITION) + " " + EVENT_NAME + ", " + f.dates + " in " + f.place +
                  ". Competitions: " + f.competitions + ". " + f.about;
  return f;
}

std::string FactsHtml(const Facts& f) {
  std::ostringstream s;
  s << "<h1 id=\"event-name\">" << Html(f.name) << "</h1>\n"
    << "<p class=\"edition\">" << Html(f.edition) << "</p>\n"
    << "<h2 id=\"event-dates\">" << Html(f.dates) << "</h2>\n"
    << "<h2 id=\"event-place\">" << Html(f.place) << "</h2>\n"
    << "<h3>competitions</h3>\n<ul class=\"competitions\">";
  for (const char* c : EVENT_COMPETITIONS) s << "<li>" << Html(c) << "</li>";
  s << "</ul>\n<p class=\"about\">" << Html(f.about) << "</p>";
  return s.str();
}

// The dates are text: the event's year has five digits, which an ISO 8601 date holds only in
// the expanded form (+20005-11-11) that reader and writer must agree on beforehand, and
// schema.org's readers expect four. So startDate and endDate carry the words as written.
std::string EventJsonLd(const Facts& f) {
  std::ostringstream s;
  s << "{\"@context\": \"https://schema.org\", \"@type\": \"Event\",\n"
    << " \"name\": " << Json(f.name) << ",\n"
    << " \"description\": " << Json(f.description) << ",\n"
    << " \"startDate\": " << Json(f.firstDate) << ", \"endDate\": " << Json(f.lastDate) << ",\n"
    << " \"eventStatus\": \"https://schema.org/EventScheduled\",\n"
    << " \"eventAttendanceMode\": \"https://schema.org/OfflineEventAttendanceMode\",\n"
    << " \"location\": {\"@type\": \"Place\", \"name\": " << Json(f.place)
    << ", \"address\": {\"@type\": \"PostalAddress\", \"addressLocality\": " << Json(EVENT_TOWN)
    << ", \"addressRegion\": " << Json(EVENT_REGION) << "}},\n"
    << " \"image\": \"preview.png\"}";
  return s.str();
}

bool MakePage(const std::string& templatePath, const std::string& outputPath) {
  std::string page;
  if (!ReadAll(templatePath, &page)) return false;
  const Facts f = EventFacts();
  const std::pair<std::string, std::string> tokens[] = {
      {"@TITLE@", Html(WINDOW_TITLE)},
      {"@NAME@", Html(f.name)},
      {"@DESCRIPTION@", Html(f.description)},
      {"@FACTS@", FactsHtml(f)},
      {"@JSON_LD@", EventJsonLd(f)},
      {"@RELEASE_VIDEO@", Html(INTRO_RELEASE_VIDEO)},
      {"@RELEASE_ARCHIVE@", Html(INTRO_RELEASE_ARCHIVE)},
      {"@PACK_NAME@", Html(PACK_PATH)},
      {"@MUSIC_NAME@", Html(MUSIC_PATH)},
  };
  for (const auto& [token, value] : tokens) {
    size_t at = page.find(token);
    if (at == std::string::npos) return Fail(templatePath + " has no " + token);
    for (; at != std::string::npos; at = page.find(token, at + value.size())) page.replace(at, token.size(), value);
  }
  return WriteAll(outputPath, page);
}

// ---- Pictures ---------------------------------------------------------------------------

bool DecodePng(const std::string& bytes, const std::string& name, Image* image) {
  std::string reason;
  if (!DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), PICTURE_PNG, image, &reason))
    return Fail(name + ": " + reason);
  return true;
}

// The frame's canvas back at 320x200: the frame holds it doubled from row 40 (the show's
// canvas top outside the closing slide), so the top-left pixel of each 2x2 block is the
// canvas pixel.
bool MakeCard(const std::string& framePath, const std::string& outputPath) {
  std::string bytes;
  Image frame;
  if (!ReadAll(framePath, &bytes) || !DecodePng(bytes, framePath, &frame)) return false;
  if (frame.width != FRAME_WIDTH || frame.height != FRAME_HEIGHT)
    return Fail(framePath + " is not a 640x480 frame (capture --scale 1 --frame T)");
  std::vector<uint32_t> card(size_t{CARD_W} * CARD_H, 0);
  const int left = (CARD_W - CANVAS_W * CARD_SCALE) / 2, top = (CARD_H - CANVAS_H * CARD_SCALE) / 2;
  constexpr int CANVAS_TOP = 40;
  for (int y = 0; y < CANVAS_H * CARD_SCALE; ++y) {
    const uint32_t* row = frame.pixels + (CANVAS_TOP + 2 * (y / CARD_SCALE)) * frame.width;
    uint32_t* out = card.data() + (top + y) * CARD_W + left;
    for (int x = 0; x < CANVAS_W * CARD_SCALE; ++x) out[x] = row[2 * (x / CARD_SCALE)] & 0xFFFFFF;
  }
  std::string error;
  if (!WritePng(outputPath, card.data(), CARD_W, CARD_H, 9, &error)) return Fail(error);
  return true;
}

// Area-weighted downscale of a square of the picture to size x size: each output pixel is the
// mean of the source area it covers, partly covered pixels weighted by their share.
std::vector<uint32_t> Downscale(const Image& picture, int x0, int y0, int side, int size) {
  std::vector<uint32_t> out(size_t(size) * size);
  const double step = static_cast<double>(side) / size;
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      double sum[3] = {0, 0, 0}, weight = 0;
      const double ax = ox * step, bx = ax + step, ay = oy * step, by = ay + step;
      for (int sy = static_cast<int>(ay); sy < by && sy < side; ++sy) {
        const double wy = std::min<double>(sy + 1, by) - std::max<double>(sy, ay);
        for (int sx = static_cast<int>(ax); sx < bx && sx < side; ++sx) {
          const double w = wy * (std::min<double>(sx + 1, bx) - std::max<double>(sx, ax));
          const uint32_t p = picture.pixels[(y0 + sy) * picture.width + x0 + sx];
          sum[0] += w * ((p >> 16) & 0xFF);
          sum[1] += w * ((p >> 8) & 0xFF);
          sum[2] += w * (p & 0xFF);
          weight += w;
        }
      }
      uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) pixel = (pixel << 8) | static_cast<uint32_t>(sum[c] / weight + 0.5);
      out[size_t(oy) * size + ox] = pixel;
    }
  }
  return out;
}

// An ICO file holding one PNG image (read by every browser that reads favicon.ico).
std::string IcoAround(const std::string& png, int size) {
  std::string ico;
  auto u16 = [&](unsigned v) { ico += char(v & 0xFF); ico += char(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  u16(0), u16(1), u16(1);                        // reserved, type icon, one image
  ico += char(size), ico += char(size), ico += char(0), ico += char(0);  // size, no palette
  u16(1), u16(24), u32(static_cast<uint32_t>(png.size())), u32(6 + 16);  // planes, bits, bytes, offset
  return ico + png;
}

bool MakeIcons(const std::string& packPath, const std::string& folder) {
  std::string pack;
  if (!ReadAll(packPath, &pack)) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(pack.data());
  Image logo;
  bool found = false;
  for (const PakEntry& e : ParsePak(data, pack.size())) {
    if (e.state != PAK_ENTRY_OK || e.name != LOGO_PICTURE) continue;
    if (!DecodePng(pack.substr(e.offset, e.size), packPath + ": " + e.name, &logo)) return false;
    found = true;
  }
  if (!found) return Fail(packPath + " holds no " + LOGO_PICTURE);
  if (logo.width < EMBLEM_X + EMBLEM_SIZE || logo.height < EMBLEM_Y + EMBLEM_SIZE)
    return Fail(std::string(LOGO_PICTURE) + " is smaller than the emblem's square");
  std::string error;
  const std::string touch = folder + "/touch-icon.png", small = folder + "/favicon-32.png";
  const std::vector<uint32_t> big = Downscale(logo, EMBLEM_X, EMBLEM_Y, EMBLEM_SIZE, 180);
  const std::vector<uint32_t> tiny = Downscale(logo, EMBLEM_X, EMBLEM_Y, EMBLEM_SIZE, 32);
  if (!WritePng(touch, big.data(), 180, 180, 9, &error) || !WritePng(small, tiny.data(), 32, 32, 9, &error))
    return Fail(error);
  std::string png;
  if (!ReadAll(small, &png)) return false;
  std::remove(small.c_str());
  return WriteAll(folder + "/favicon.ico", IcoAround(png, 32));
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedArguments args = ParseArgumentsOrExit("page_assets", argc, argv, {},
                                                    "usage: page_assets page TEMPLATE OUTPUT.html\n"
                                                    "       page_assets card FRAME.png OUTPUT.png\n"
                                                    "       page_assets icons PACK FOLDER\n",
                                                    3, 3);
  const std::string& what = args.operands[0];
  const std::string &a = args.operands[1], &b = args.operands[2];
  bool ok;
  if (what == "page") {
    ok = MakePage(a, b);
  } else if (what == "card") {
    ok = MakeCard(a, b);
  } else if (what == "icons") {
    ok = MakeIcons(a, b);
  } else {
    ExitWithUsageError("page_assets", "unknown task " + what + ": page, card or icons");
  }
  return ok ? 0 : 1;
}
