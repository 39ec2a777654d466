// The content builder: draws the show's pictures and word pictures, builds the mesh, composes
// and encodes the soundtrack, and writes
//   <show-dir>/data.pak, "<show-dir>/dralvenk - quenthrix.mp3" and the contact sheet.
// Usage: content_builder <dejavu-font-dir> <show-dir> <contact-sheet.png>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/show_constants.h"
#include "content/contact_sheet.h"
#include "content/icon.h"
#include "content/mesh.h"
#include "content/mp3_encoder.h"
#include "content/pack_writer.h"
#include "content/pictures.h"
#include "content/png_writer.h"
#include "content/song.h"
#include "content/text.h"
#include "content/words.h"
#include "launch/command_line.h"

namespace {

const char USAGE[] =
    "usage: content_builder [--icons DIR] DEJAVU-FONT-DIR SHOW-DIR CONTACT-SHEET.png\n"
    "\n"
    "Draws the show's pictures and word pictures with the DejaVu fonts, builds the mesh, composes\n"
    "and encodes the soundtrack, and writes SHOW-DIR/data.pak, \"SHOW-DIR/dralvenk - quenthrix.mp3\"\n"
    "and the contact sheet of every picture. The same bytes on every machine.\n"
    "\n"
    "  --icons DIR  also write the program's icon as DIR/icon-<size>.png, 16 to 256 pixels\n"
    "  --help       this text; --version the version\n";

// Written beside the target and renamed over it, so an interrupted build never leaves a
// truncated file that looks up to date.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary file sits in the target's own directory, so the rename does not have to cross
  // file systems.
  const std::string temporary = path + ".part";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "content_builder: %s: cannot be created\n", temporary.c_str());
    return false;
  }
  // The result is kept instead of returned at once, so that the file is closed after a short write
  // too. Empty input counts as success and gives an empty file.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The order of the tests matters. fclose comes first because it must run in every case and
  // because buffered data may fail to reach the disk only then; the rename is reached only when
  // both the write and the close succeeded. On failure the part file is removed.
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "content_builder: %s: could not be written\n", path.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// The steady clock is not moved by changes to the system time, so differences cannot become
// negative.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the exit status, so main can report and stop in one statement. WriteFile prints its own
// message, which is why main returns a plain 1 after it.
int Fail(const std::string& message) {
  std::fprintf(stderr, "content_builder: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Runs the steps in sequence and stops at the first failure; files already written by then stay in
// place.
int main(int argc, char** argv) {
  const ParsedArguments args = ParseArgumentsOrExit("content_builder", argc, argv, {{"--icons", true}}, USAGE, 3, 3);
  const std::string fontDir = args.operands[0], showDir = args.operands[1], sheetPath = args.operands[2];
  const std::string iconDir = args.options.empty() ? "" : args.options.back().value;
  const auto started = std::chrono::steady_clock::now();

  Fonts fonts;
  std::string error;
  // The fonts are needed from here until the contact sheet is drawn, which labels its cells with
  // them.
  if (!LoadFonts(fontDir, &fonts, &error)) return Fail(error);

  // Pack order follows the show's loading order: the pictures before the words, the words, the
  // farewell and loading pictures, the mesh.
  std::vector<Picture> pictures = MakePictures(fonts);
  // Relies on MakePictures returning the farewell and loading pictures as its last two. They are
  // set aside, the words are appended, and they go back on the end: logo to blank, words,
  // farewell, loading. A picture added at the end of MakePictures would shift this split.
  std::vector<Picture> closing(pictures.end() - 2, pictures.end());
  pictures.erase(pictures.end() - 2, pictures.end());
  for (const std::string& word : DistinctWords()) pictures.push_back(MakeWordPicture(fonts, word));
  pictures.insert(pictures.end(), closing.begin(), closing.end());

  std::vector<PackFile> files;
  for (const Picture& p : pictures) {
    PackFile f{p.name, {}};
    if (!EncodePng(ToRgb8(p.canvas), p.canvas.width, p.canvas.height, &f.bytes, &error))
      return Fail(p.name + ": " + error);
    files.push_back(std::move(f));
  }
  // Built once and shared by the pack, the contact sheet and the icons, so all three show the same
  // shape.
  const BallMesh mesh = MakeSpikyBall();
  const std::string ase = ToAse(mesh);
  files.push_back({MESH_PATH, std::vector<uint8_t>(ase.begin(), ase.end())});

  std::vector<uint8_t> pack;
  // The whole pack is built in memory first, so a rejected entry name leaves an existing pack file
  // untouched.
  if (!BuildPack(files, &pack, &error)) return Fail(error);
  if (!WriteFile(showDir + "/" + PACK_PATH, pack)) return 1;

  std::vector<uint8_t> sheetPng;
  const Canvas sheet = MakeContactSheet(fonts, pictures, mesh);
  if (!EncodePng(ToRgb8(sheet), sheet.width, sheet.height, &sheetPng, &error)) return Fail("contact sheet: " + error);
  if (!WriteFile(sheetPath, sheetPng)) return 1;
  // Must follow MakeContactSheet, the last user of the fonts; the icons contain no text.
  FreeFonts(&fonts);
  if (!iconDir.empty())
    for (int size : ICON_SIZES) {
      std::vector<uint8_t> png;
      const Canvas icon = MakeIcon(mesh, size);
      if (!EncodePng(ToRgb8(icon), size, size, &png, &error)) return Fail("icon: " + error);
      if (!WriteFile(iconDir + "/icon-" + std::to_string(size) + ".png", png)) return 1;
    }
  // Covers everything so far, including font loading, the pack, the sheet, the icons and their
  // writing.
  const double picturesTime = SecondsSince(started);

  const StereoTrack song = ComposeSong();
  const double composeTime = SecondsSince(started) - picturesTime;
  std::vector<uint8_t> mp3;
  if (!EncodeMp3(song, &mp3, &error)) return Fail(error);
  if (!WriteFile(showDir + "/" + MUSIC_PATH, mp3)) return 1;
  // Each phase is the total minus the earlier phases: readings of 2, 7 and 10 seconds give 2, 5
  // and 3. Writing the MP3 counts as encoding.
  const double encodeTime = SecondsSince(started) - picturesTime - composeTime;

  std::printf("content_builder: %zu pack entries, %zu bytes; %s %zu bytes (%.1f s of music)\n", files.size(),
              pack.size(), MUSIC_PATH, mp3.size(), static_cast<double>(song.Frames()) / SAMPLE_RATE);
  std::printf("content_builder: pictures %.2f s, composing %.2f s, encoding %.2f s\n", picturesTime, composeTime,
              encodeTime);
  return 0;
}
