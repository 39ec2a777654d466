// The name the running program goes by in its messages ("intro_windowed: ..."): the last part
// of the path it was started with, so each program, tool and test names itself.
#pragma once

const char* ProgramName();
