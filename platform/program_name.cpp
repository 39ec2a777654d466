#include "platform/program_name.h"

#include <errno.h>

const char* ProgramName() {
#ifdef __EMSCRIPTEN__
  return "intro";  // the page's console: there is no command it was started with
#else
  // Set by the C library from argv[0] before main; empty only if the program was started
  // without one.
  const char* name = program_invocation_short_name;
  return name != nullptr && *name != '\0' ? name : "intro";
#endif
}
