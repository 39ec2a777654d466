// The show's moments are doubles and its clock is a float: a window `t >= x` opens at the
// first float at or after x, which is below x when x has no float of its own (10.9 reads as
// 10.8999996). Tests that probe a window's edges take their times from here, so that they
// still probe the edge after a cue has moved.
#pragma once

#include <cmath>

namespace showtest {

// The first clock time inside a window that opens at x.
inline float At(double x) {
  float f = static_cast<float>(x);
  if (f < x) f = std::nextafter(f, INFINITY);
  return f;
}

// The last clock time before x.
inline float Before(double x) { return std::nextafter(At(x), -INFINITY); }

}  // namespace showtest
