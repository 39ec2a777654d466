#include "launch/program_main.h"

#include <string>

#include "app/win_main.h"
#include "launch/command_line.h"

namespace {

// The programs' --help, to stdout. %s is the program's name; the two texts differ only in the
// first line's description.
std::string Usage(const char* name, int fullscreen) {
  std::string text = std::string("usage: ") + name + " [--help | --version]\n\n";
  text += fullscreen ? "Plays the borvindalesk 20005 invitation fullscreen: ninety seconds of real-time\n"
                       "software-rendered pictures with their soundtrack, then it ends by itself.\n"
                     : "Plays the borvindalesk 20005 invitation in a 640x480 window: ninety seconds of\n"
                       "real-time software-rendered pictures with their soundtrack, then it ends by itself.\n";
  text +=
      "\n"
      "WARNING: contains flashing lights that may affect photosensitive viewers.\n"
      "\n"
      "Keys\n"
      "  Escape            end the show (so does the window's close button)\n"
      "  F11, Alt+Enter    switch between the window and fullscreen\n"
      "\n"
      "Files\n"
      "  data.pak and \"dralvenk - quenthrix.mp3\", the show's pictures and soundtrack, are read\n"
      "  from the working folder when it holds both; the pictures are unpacked into its data/\n"
      "  folder while the show loads and removed before it starts. Otherwise the installed copies\n"
      "  (share/intro beside the program's bin folder) are used from a private folder under\n"
      "  $XDG_RUNTIME_DIR (or $TMPDIR, or /tmp), removed when the program ends: nothing is\n"
      "  written to the working folder.\n"
      "\n"
      "Exit status\n"
      "  0  the show ended (or was ended with Escape)\n"
      "  1  it could not run: no display, no sound device, or its files missing or damaged\n"
      "     (one line on stderr says which)\n"
      "  2  a bad command line\n";
  return text;
}

}  // namespace

int ProgramMain(const char* name, int fullscreen, int argc, char** argv) {
  const std::string usage = Usage(name, fullscreen);
  ParseArgumentsOrExit(name, argc, argv, {}, usage.c_str());
  WinMain(fullscreen);
}
