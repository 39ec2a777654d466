// The show's sine, cosine and tangent against a 113-bit reference (libquadmath): on every
// argument the show computes they must return the correctly rounded double, and so agree
// with glibc wherever glibc is correctly rounded.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "app/show_constants.h"
#include "imaging/trig.h"

namespace {

using Quad = __float128;

struct Tally {
  long checked = 0;
  long ambiguous = 0;   // the reference lies too near a halfway point to decide
  long glibcWrong = 0;  // glibc is not correctly rounded here
  long wrong = 0;
};

// The correctly rounded double of the reference value q, or NaN when q lies within 2^-100
// (relative) of a halfway point between doubles, where a 113-bit reference cannot decide.
double Decided(Quad q) {
  const double d = static_cast<double>(q);
  const Quad up = (static_cast<Quad>(d) + std::nextafter(d, HUGE_VAL)) / 2;
  const Quad down = (static_cast<Quad>(d) + std::nextafter(d, -HUGE_VAL)) / 2;
  const Quad margin = fminq(fabsq(q - up), fabsq(q - down));
  if (margin < fabsq(q) * static_cast<Quad>(0x1p-100)) return std::numeric_limits<double>::quiet_NaN();
  return d;
}

struct Function {
  const char* name;
  double (*ours)(double);
  double (*glibc)(double);
  Quad (*reference)(Quad);
};

const Function SIN{"Sin", trig::Sin, [](double x) { return std::sin(x); }, sinq};
const Function COS{"Cos", trig::Cos, [](double x) { return std::cos(x); }, cosq};
const Function TAN{"Tan", trig::Tan, [](double x) { return std::tan(x); }, tanq};

void Check(const Function& f, double x, Tally* tally) {
  ++tally->checked;
  const double expected = Decided(f.reference(x));
  if (std::isnan(expected)) {
    ++tally->ambiguous;
    return;
  }
  if (f.glibc(x) != expected) ++tally->glibcWrong;
  const double got = f.ours(x);
  if (got != expected && ++tally->wrong <= 10)
    ADD_FAILURE() << f.name << "(" << std::hexfloat << x << ") = " << got << ", correctly rounded " << expected;
}

void Report(const char* what, const Tally& t) {
  std::printf("%s: %ld arguments, %ld undecidable, glibc not correctly rounded on %ld\n", what, t.checked,
              t.ambiguous, t.glibcWrong);
  EXPECT_EQ(t.wrong, 0);
  EXPECT_EQ(t.ambiguous, 0);  // every argument of the set was decided
}

// The clock's times at 240 steps a second, stored in single precision as the clock does,
// over the whole show and a little past its end.
std::vector<double> ShowTimes() {
  std::vector<double> times;
  for (int k = 0; k <= 92 * 240; ++k) times.push_back(static_cast<float>(k / 240.0));
  return times;
}

TEST(Trig, CorrectlyRoundedOnTheTimelinesArguments) {
  const double P = 3.14159265359;
  Tally tally;
  for (double t : ShowTimes()) {
    for (double x : {4 * t, t, 2.2 * t, 2.4 * t, 2 * t, t - NOISE_SOLARIZE_TIME, t - PLASMA_SOLARIZE_TIME,
                     0.37 * t + P, std::fmod(2.2 * t, 6.0)})
      Check(SIN, x, &tally);
    for (double x : {1.4 * t, 1.3 * t, 2 * t, std::fmod(4 * t, 7.0), trig::Sin(0.37 * t + P) * 4 * t + P})
      Check(COS, x, &tally);
  }
  Report("timeline", tally);
}

// The rotation takes the single-precision time as its angles, and 12.6 - t (the ball's spin
// turned over) from 13.6 s on.
TEST(Trig, CorrectlyRoundedOnTheRotationAngles) {
  Tally tally;
  for (double t : ShowTimes())
    for (double a : {t, static_cast<double>(static_cast<float>(BALL_SPIN_TURN_TIME - 1.0 - t))}) {
      Check(SIN, a, &tally);
      Check(COS, a, &tally);
    }
  Report("rotation", tally);
}

// The stars' dot counts: sin(freq * t * 0.3) for every freq the generator can draw, at the
// frame times of a 60 Hz run.
TEST(Trig, CorrectlyRoundedOnTheStarsArguments) {
  Tally tally;
  for (int k = 0; k <= 90 * 60; ++k) {
    const double t = static_cast<float>(k / 60.0);
    for (int freq = 0; freq < 255; ++freq) Check(SIN, static_cast<double>(freq) * t * 0.3, &tally);
  }
  Report("stars", tally);
}

// The plasma's phases, advanced in single precision exactly as a 320x200 plasma advances them
// over the 5400 frames of a 60 Hz run (one call a frame; a faster display only goes further
// along the same sequence).
TEST(Trig, CorrectlyRoundedOnThePlasmaPhases) {
  const float PI12 = 37.699112f, PI6 = 18.849556f, PI4 = 12.566371f, PI8 = 25.132742f;
  const float W = 320.0f, H = 200.0f;
  float a = 0, b = 0, c = 0;
  Tally tally;
  for (int call = 0; call < 90 * 60; ++call) {
    const float a0 = a, b0 = b, c0 = c;
    for (int y = 0; y < 200; ++y) {
      a += PI12 / W;
      b += PI6 / W;
      Check(SIN, a, &tally);
      Check(SIN, b, &tally);
    }
    a = a0 + PI4 / W;
    b = b0 + PI8 / W;
    for (int x = 0; x < 320; ++x) {
      c += PI4 / H;
      Check(COS, c, &tally);
    }
    c = c0 + PI4 / H;
  }
  Report("plasma", tally);
}

// The projection's half field of view for every whole-degree field of view.
TEST(Trig, CorrectlyRoundedTangentOfTheFieldOfView) {
  Tally tally;
  for (int fov = 1; fov < 180; ++fov) Check(TAN, static_cast<float>(fov) * 0.008726646f, &tally);
  Report("field of view", tally);
}

// The hardest reductions: the doubles nearest to multiples of pi/2, where x - k pi/2
// cancels to a tiny remainder, and a spread of ordinary arguments up to 2^20.
TEST(Trig, CorrectlyRoundedNearMultiplesOfHalfPiAndBeyond) {
  Tally tally;
  for (int k = -5000; k <= 5000; ++k) {
    const double x = static_cast<double>(k * acosq(static_cast<Quad>(0)));
    for (double y : {x, std::nextafter(x, HUGE_VAL), std::nextafter(x, -HUGE_VAL)})
      for (const Function* f : {&SIN, &COS, &TAN}) Check(*f, y, &tally);
  }
  for (double x = 1e-9; x < 0x1p20; x *= 1.001)
    for (const Function* f : {&SIN, &COS, &TAN}) {
      Check(*f, x, &tally);
      Check(*f, -x, &tally);
    }
  std::printf("near multiples of pi/2: %ld arguments, %ld undecidable, glibc not correctly rounded on %ld\n",
              tally.checked, tally.ambiguous, tally.glibcWrong);
  EXPECT_EQ(tally.wrong, 0);
}

TEST(Trig, SpecialValues) {
  const double inf = HUGE_VAL, nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(trig::Sin(0.0), 0.0);
  EXPECT_TRUE(std::signbit(trig::Sin(-0.0)));
  EXPECT_TRUE(std::signbit(trig::Tan(-0.0)));
  EXPECT_EQ(trig::Cos(0.0), 1.0);
  EXPECT_EQ(trig::Cos(-0.0), 1.0);
  for (double x : {inf, -inf, nan, 0x1p50, -0x1p60, 1e300}) {
    EXPECT_TRUE(std::isnan(trig::Sin(x))) << x;
    EXPECT_TRUE(std::isnan(trig::Cos(x))) << x;
    EXPECT_TRUE(std::isnan(trig::Tan(x))) << x;
  }
  EXPECT_FALSE(std::isnan(trig::Sin(0x1p50 - 1)));
}

// TruncSum with a library 2^-40 off (the bound its margin is argued for), in either
// direction, on sums whose exact value lies within a few ulps of an integer: the sines of
// asin(k/w) and acos(k/w) make w sin and w cos land on k. The off library alone truncates some
// of them to the wrong side (checked, so the cases do reach the boundary); TruncSum must
// never.
template <int SIGN>
struct OffLibrary {
  static double Sin(double x) { return std::sin(x) + SIGN * 0x1p-40; }
  static double Cos(double x) { return std::cos(x) + SIGN * 0x1p-40; }
};

template <int SIGN>
void CheckTruncSumNearIntegers(int* fastAloneWrong, int* checked) {
  auto check = [&](auto f) {
    const int exact = static_cast<int>(f(trig::Exact{}));
    EXPECT_EQ(trig::TruncSum<OffLibrary<SIGN>>(f), exact);
    EXPECT_EQ(trig::TruncSum(f), exact);  // the real library
    if (static_cast<int>(f(OffLibrary<SIGN>{})) != exact) ++*fastAloneWrong;
    ++*checked;
  };
  for (int k = -4; k <= 4; ++k)
    for (double a : {std::asin(k / 5.0), std::acos(k / 5.0)})
      for (double x : {std::nextafter(a, -HUGE_VAL), a, std::nextafter(a, HUGE_VAL)}) {
        for (int half : {100, 7}) {  // the plasma's rows (sines) and columns (cosines)
          check([x, half](auto fn) { return 5.0 * decltype(fn)::Sin(x) + 10.0 * decltype(fn)::Sin(0.0) + half; });
          check([x, half](auto fn) { return 5.0 * decltype(fn)::Cos(x) + half; });
        }
      }
  for (int k = 1; k < 200; ++k) {  // the sprinkled columns' dot counts
    const double x = std::asin(k / 100.0 - 1.0);
    check([x](auto fn) { return (decltype(fn)::Sin(x) + 1.0) * 100.0; });
  }
}

TEST(Trig, TruncSumDecidesNearIntegersWithTheExactSine) {
  int fastAloneWrong = 0, checked = 0;
  CheckTruncSumNearIntegers<1>(&fastAloneWrong, &checked);
  CheckTruncSumNearIntegers<-1>(&fastAloneWrong, &checked);
  EXPECT_GT(fastAloneWrong, checked / 10);
}

}  // namespace
