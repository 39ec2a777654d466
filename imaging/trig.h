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

#include <cmath>

namespace trig {

double Sin(double x);
double Cos(double x);
double Tan(double x);

// Where only the integer part of a short weighted sum of sines is wanted (the plasma's
// tables, the sprinkled columns' dot counts), the C library's sine is good enough except
// when the sum lies very near an integer: TruncSum evaluates the sum f with the C library
// and returns its truncation unless that lies within SUM_MARGIN of an integer, and only then
// evaluates f again with the show's own functions. f is called with a type whose static
// Sin and Cos are the functions to use: f(trig::Libm{}) or f(trig::Exact{}).
//
// Why the integers are the same as with the show's functions everywhere:
//   - Truncation changes value only at non-zero integers. If the two evaluations v (library)
//     and e (exact) truncate differently, an integer lies in the closed interval between
//     them, so |v - n| <= |v - e| for that integer n.
//   - |v - e| is bounded by the library's error: both evaluations run the same few
//     operations, so |v - e| <= W * d + 2 * r, where d bounds |libm sin - sin| and |libm cos -
//     cos| (absolute), W is the sum of the weights of the sines in f (15 for the plasma's
//     rows, 5 for its columns, 100 for the dot count) and r the rounding error of one
//     evaluation of f (at most four roundings, each of a result below 512, so half an ulp
//     of at most 2^-44: r <= 4 * 2^-44 < 2.3e-13).
//   - glibc's and musl's (the web build's) sin and cos are documented and tested to less than
//     1 ulp, 2^-52 absolute on [-1, 1]. Taking d = 2^-40 instead (4,096 ulps, far past any
//     published bound, as a guard against a weaker library) and W <= 100:
//     |v - e| <= 100 * 2^-40 + 4.6e-13 < 1.0e-10, ten times below SUM_MARGIN.
//   So a library sum more than SUM_MARGIN from every integer truncates to the exact one. The
//   exact path is taken about once a frame (measured: 720 sums a frame).
// f must keep W * 2^-40 well below SUM_MARGIN (W <= 100) and its results far inside int.
constexpr double SUM_MARGIN = 1e-9;

struct Exact {
  static double Sin(double x) { return trig::Sin(x); }
  static double Cos(double x) { return trig::Cos(x); }
};
struct Libm {
  static double Sin(double x) { return std::sin(x); }
  static double Cos(double x) { return std::cos(x); }
};

template <class Fast = Libm, class F>
int TruncSum(F f) {
  const double v = f(Fast{});
  if (std::fabs(v - std::nearbyint(v)) > SUM_MARGIN) return static_cast<int>(v);
  return static_cast<int>(f(Exact{}));
}

}  // namespace trig
