// What intro and intro_windowed do before the show: their command line (--help, --version,
// nothing else), then the show itself (WinMain) exactly as without an argument.
#pragma once

// name is the program's name as installed ("intro", "intro_windowed"). Never returns.
[[noreturn]] int ProgramMain(const char* name, int fullscreen, int argc, char** argv);
