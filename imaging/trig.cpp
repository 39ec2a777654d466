// Sine, cosine and tangent in double-double arithmetic from +, - and * alone (and one / for
// the tangent's quotient), so that every build on every platform returns the same bits.
//
// A double-double is hi + lo with |lo| <= ulp(hi) / 2: 106 significant bits. The steps:
//  1. k = nearest integer to x * 2/pi; r = x - k pi/2 with pi/2 held in four doubles (212
//     bits) and every product k * part split exactly (Dekker), so r keeps ~100 good bits
//     even where x lies close to a multiple of pi/2 (|r| down to 2^-60 below 2^50).
//  2. |r| <= pi/4 + a little: the Taylor series of sin up to r^27 and of cos up to r^28;
//     the first omitted term is below 2^-113 of the result.
//  3. Quadrant k mod 4 picks +-sin(r) or +-cos(r); the tangent divides the two in
//     double-double. hi + lo is rounded to double once.
// The error before that rounding is a few units of 2^-104 relative; the result differs from
// the correctly rounded one only if the true value lies that close to a halfway point
// between two doubles, which the unit test rules out on the show's arguments.
#include "imaging/trig.h"

#include <cstdint>

namespace trig {
namespace {

struct DD {
  double hi;
  double lo;
};

// Exact a + b as a double-double (Knuth), any magnitudes.
inline DD TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Exact a + b when |a| >= |b| (Dekker).
inline DD QuickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Splits a into 26 + 27 significant bits whose pairwise products are exact doubles.
inline void Split(double a, double* hi, double* lo) {
  const double t = 134217729.0 * a;  // 2^27 + 1
  *hi = t - (t - a);
  *lo = a - *hi;
}

// Exact a * b as a double-double, without a fused multiply-add.
inline DD TwoProduct(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  Split(a, &ah, &al);
  Split(b, &bh, &bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DD Add(DD a, DD b) {
  DD s = TwoSum(a.hi, b.hi);
  const DD t = TwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = QuickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return QuickTwoSum(s.hi, s.lo);
}

inline DD Mul(DD a, DD b) {
  DD p = TwoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return QuickTwoSum(p.hi, p.lo);
}

inline DD Negate(DD a) { return {-a.hi, -a.lo}; }

// a / b by long division: three quotient digits, each correcting the remainder exactly.
DD Div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  DD r = Add(a, Negate(Mul(b, {q1, 0.0})));
  const double q2 = r.hi / b.hi;
  r = Add(r, Negate(Mul(b, {q2, 0.0})));
  const double q3 = r.hi / b.hi;
  return Add(QuickTwoSum(q1, q2), {q3, 0.0});
}

// pi/2 = PIO2[0] + PIO2[1] + PIO2[2] + PIO2[3] to 212 bits.
constexpr double PIO2[4] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110,
                            0x1.4cf98e804177dp-164};
constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
constexpr double ROUNDING_SHIFT = 0x1.8p52;  // adding and removing it rounds to an integer
constexpr double LIMIT = 0x1p50;

// (-1)^(n/2) / n! as double-doubles: SIN_TERMS[i] for n = 2i + 1, COS_TERMS[i] for n = 2i.
constexpr DD SIN_TERMS[14] = {
    {1.0, 0.0},
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80},
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {-0x1.ae7f3e733b81fp-41, -0x1.1d8656b0ee8cbp-97},
    {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
    {-0x1.2f49b46814157p-57, -0x1.2650f61dbdcb4p-112},
    {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120},
    {-0x1.761b41316381ap-75, 0x1.3423c7d91404fp-130},
    {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139},
    {-0x1.d1ab1c2dccea3p-94, -0x1.054d0c78aea14p-149},
};
constexpr DD COS_TERMS[15] = {
    {1.0, 0.0},
    {-0x1.0000000000000p-1, 0.0},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {-0x1.93974a8c07c9dp-37, -0x1.05d6f8a2efd1fp-92},
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
    {-0x1.6827863b97d97p-53, -0x1.eec01221a8b0bp-107},
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120},
    {-0x1.0ce396db7f853p-70, 0x1.aebcdbd20331cp-124},
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135},
    {-0x1.88e85fc6a4e5ap-89, 0x1.71c37ebd16540p-143},
    {0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153},
};

// Horner in r^2 from the highest term down.
template <int N>
DD Series(const DD (&terms)[N], DD r2) {
  DD s = terms[N - 1];
  for (int i = N - 2; i >= 0; --i) s = Add(Mul(s, r2), terms[i]);
  return s;
}

DD SinReduced(DD r) { return Mul(Series(SIN_TERMS, Mul(r, r)), r); }
DD CosReduced(DD r) { return Series(COS_TERMS, Mul(r, r)); }

// r = x - k pi/2 with k = nearest integer to x 2/pi; the quadrant is k mod 4. Requires
// |x| < LIMIT, so k is exact and x * 2/pi cannot reach the rounding shift.
DD Reduce(double x, int* quadrant) {
  const double k = (x * TWO_OVER_PI + ROUNDING_SHIFT) - ROUNDING_SHIFT;
  *quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
  DD r{x, 0.0};
  for (int i = 0; i < 3; ++i) r = Add(r, Negate(TwoProduct(k, PIO2[i])));
  return Add(r, {-k * PIO2[3], 0.0});
}

inline bool InRange(double x) { return x > -LIMIT && x < LIMIT; }  // false for NaN too

inline double Round(DD v) { return v.hi + v.lo; }

}  // namespace

double Sin(double x) {
  if (!InRange(x)) return x != x ? x : (x - x) / (x - x);  // NaN
  if (x == 0.0) return x;                                 // keeps the sign of zero
  int q;
  const DD r = Reduce(x, &q);
  switch (q) {
    case 0: return Round(SinReduced(r));
    case 1: return Round(CosReduced(r));
    case 2: return -Round(SinReduced(r));
    default: return -Round(CosReduced(r));
  }
}

double Cos(double x) {
  if (!InRange(x)) return x != x ? x : (x - x) / (x - x);
  int q;
  const DD r = Reduce(x, &q);
  switch (q) {
    case 0: return Round(CosReduced(r));
    case 1: return -Round(SinReduced(r));
    case 2: return -Round(CosReduced(r));
    default: return Round(SinReduced(r));
  }
}

double Tan(double x) {
  if (!InRange(x)) return x != x ? x : (x - x) / (x - x);
  if (x == 0.0) return x;
  int q;
  const DD r = Reduce(x, &q);
  const DD s = SinReduced(r), c = CosReduced(r);
  return (q & 1) == 0 ? Round(Div(s, c)) : -Round(Div(c, s));
}

}  // namespace trig
