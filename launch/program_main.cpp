/*
 * Runs the steps between main and the show: command line, window icon, working folder, then
 * WinMain. The order matters at the end, because EnterShowFolder may fork and change the working
 * folder, and the show must start in the process and folder it leaves behind.
 */
#include "launch/program_main.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/show_constants.h"
#include "app/win_main.h"
#include "assets/picture_loader.h"
#include "imaging/image.h"
#include "platform/read_file.h"
#include "platform/window_icon.h"
#include "launch/command_line.h"
#include "launch/show_files.h"

namespace {

// The programs' --help, to stdout; the two texts differ only in the
// first line's description.
std::string Usage(const char* name, int fullscreen) {
  std::string text = std::string("usage: ") + name + " [--help | --version]\n\n";
  // The std::string wrapper makes + join text; two plain C strings cannot be added.
  text += std::string("Plays the ") + WINDOW_TITLE +
          (fullscreen ? " fullscreen: ninety seconds of real-time\n"
                        "software-rendered pictures with their soundtrack, then it ends by itself.\n"
                      : " in a 640x480 window: ninety seconds of\n"
                        "real-time software-rendered pictures with their soundtrack, then it ends by itself.\n");
  text += std::string("\nWARNING: ") + FLASH_WARNING + ".\n\n";
  text +=
      "Keys\n"
      "  Escape            end the show (so does the window's close button)\n"
      "  F11, Alt+Enter    switch between the window and fullscreen\n"
      "\n"
      "Files\n";
  text += std::string("  ") + PACK_PATH + " and \"" + MUSIC_PATH + "\", the show's pictures and soundtrack, are read\n";
  text +=
      "  from the working folder when it holds them; the pictures are unpacked into its data/\n"
      "  folder while the show loads and removed before it starts. Otherwise the program looks\n"
      "  in share/" INTRO_PACKAGE " of its installed tree, and runs with a\n"
      "  copy of the files in a private folder under $XDG_RUNTIME_DIR (or $TMPDIR, or /tmp),\n"
      "  removed when it ends: nothing is written to the working folder.\n"
      "\n"
      "Exit status\n"
      "  0  the show ended (or was ended with Escape)\n"
      "  1  it could not run: no display, no sound device, or its files missing or damaged\n"
      "     (one line on stderr says which)\n"
      "  2  a bad command line\n";
  return text;
}

// The window icon: the 64 px one of the installed tree (share/icons beside bin) or of a build
// tree (build/icons beside build/show). Without it the window has the desktop's default.
void LoadWindowIcon() {
  const std::string exeDir = ExecutableFolder();
  if (exeDir.empty()) return;
  const std::string installed = exeDir + "/../share/icons/hicolor/64x64/apps/" + INTRO_APP_ID + ".png";
  // The installed icon is tried first. A candidate that cannot be read or decoded just gives way
  // to the next, and reason is dropped, so a missing icon never stops the show or prints anything.
  for (const std::string& path : {installed, exeDir + "/../icons/icon-64.png"}) {
    std::vector<uint8_t> bytes;
    std::string reason;
    Image icon;
    if (ReadWholeFile(path.c_str(), 1 << 20, &bytes, &reason) && DecodePng(bytes.data(), bytes.size(), &icon, &reason)) {
      SetWindowIcon(icon.pixels, icon.width, icon.height);
      return;
    }
  }
}

}  // namespace

int ProgramMain(const char* name, int fullscreen, int argc, char** argv) {
  const std::string usage = Usage(name, fullscreen);
  // With an empty table and the default operand limits of 0, anything but --help, -h, --version or
  // a lone "--" ends the process with status 2. What does return holds no options or operands, so
  // the result is not kept.
  ParseArgumentsOrExit(name, argc, argv, {}, usage.c_str());
  LoadWindowIcon();
  // Returns only in the process that is to run the show. When files were copied that is a forked
  // child, while the parent stays inside the call until it ends.
  EnterShowFolder(name);
  // There is no return statement and the function is declared [[noreturn]], so WinMain has to end
  // the process itself.
  WinMain(fullscreen);
}
