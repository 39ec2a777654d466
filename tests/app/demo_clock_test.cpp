#include <gtest/gtest.h>

#include "app/demo_clock.h"
#include "platform/counter.h"

namespace {

TEST(DemoClock, MeasuresSecondsOnTheVirtualCounter) {
  CounterUseVirtual(1000);
  CounterSet(5000);
  DemoClock::Start();
  EXPECT_EQ(DemoClock::time, 0.0f);
  EXPECT_EQ(DemoClock::frameCount, 0);

  CounterAdvance(1500);
  DemoClock::Tick();
  EXPECT_FLOAT_EQ(DemoClock::time, 1.5f);
  EXPECT_EQ(DemoClock::frameCount, 1);

  DemoClock::Tick();  // no counter change: the same time, one more tick
  EXPECT_FLOAT_EQ(DemoClock::time, 1.5f);
  EXPECT_EQ(DemoClock::frameCount, 2);

  DemoClock::Start();  // a new phase counts from zero again
  EXPECT_EQ(DemoClock::time, 0.0f);
  EXPECT_EQ(DemoClock::frameCount, 0);
  CounterAdvance(250);
  DemoClock::Tick();
  EXPECT_FLOAT_EQ(DemoClock::time, 0.25f);
  EXPECT_EQ(DemoClock::frameCount, 1);
  CounterUseReal();
}

// The difference is taken in 64-bit integers before dividing: far into the counter one tick
// is still one tick (in float, 2^40 + 1 and 2^40 are the same number).
TEST(DemoClock, TimeFarIntoTheCounterKeepsEveryTick) {
  CounterUseVirtual(1000);
  CounterSet(int64_t{1} << 40);
  DemoClock::Start();
  CounterAdvance(1);
  DemoClock::Tick();
  EXPECT_FLOAT_EQ(DemoClock::time, 0.001f);
  CounterUseReal();
}

TEST(DemoClock, ZeroFrequencyKeepsTimeAtZero) {
  CounterUseVirtual(0);
  DemoClock::Start();
  CounterAdvance(1000);
  DemoClock::Tick();
  EXPECT_EQ(DemoClock::time, 0.0f);
  EXPECT_EQ(DemoClock::frameCount, 1);
  CounterUseReal();
}

TEST(DemoClock, RealCounterMovesForward) {
  CounterUseReal();
  DemoClock::Start();
  int64_t before = DemoClock::startCount, now = before;
  while (now == before) QueryPerformanceCounter(&now);
  DemoClock::Tick();
  EXPECT_GT(DemoClock::time, 0.0f);
  EXPECT_EQ(DemoClock::frequency, 1000000000);
}

}  // namespace
