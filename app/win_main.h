// The program's run order: start-up, loading phase, music, main loop, end sequence.
// The two programs differ only in the fullscreen flag they pass. Never returns: the end
// sequence ends the process.
#pragma once

int WinMain(int fullscreen);
