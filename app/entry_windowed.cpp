// intro_windowed: the show in an overlapped window on the desktop.
#include "launch/program_main.h"

int main(int argc, char** argv) { ProgramMain("intro_windowed", 0, argc, argv); }
