// Linked into every test program: before any test runs, the temporary folder is the build
// tree's test-tmp (never the system's /tmp) and SDL uses its dummy drivers, unless the caller
// chose others. Set here rather than through ctest's ENVIRONMENT, which the discovered tests'
// property list splits at its first separator.
#include <cstdlib>

namespace {

const bool environmentSet = [] {
  setenv("TMPDIR", INTRO_TEST_TMPDIR, 1);
  setenv("TEST_TMPDIR", INTRO_TEST_TMPDIR, 1);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

}  // namespace
