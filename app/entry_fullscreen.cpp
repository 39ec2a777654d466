// intro: the show fullscreen at 640x480x32.
#include "launch/program_main.h"

int main(int argc, char** argv) { ProgramMain("intro", 1, argc, argv); }
