// The show's own sine, cosine and tangent. The C libraries disagree in the last bit for a few
// percent of the show's arguments (glibc against the web build's libm, measured), and one
// bit is enough to move a truncated pixel, so every platform must compute the same results.
// These use only IEEE +, - and *, which are exact everywhere: the argument is reduced by
// pi/2 and the Taylor series summed in double-double (about 104 bits), and the result is
// rounded to double once. On the show's arguments that result is the correctly rounded one,
// which glibc also returns wherever it is correctly rounded, so the frames stay as they were.
//
// Accurate for |x| < 2^50; NaN beyond that, for infinities and for NaNs. About 0.3 us a call: the show calls
// them a thousand times a frame at most.
#pragma once

namespace trig {

double Sin(double x);
double Cos(double x);
double Tan(double x);

}  // namespace trig
