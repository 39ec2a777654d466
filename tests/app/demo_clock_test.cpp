#include <gtest/gtest.h>

#include "app/demo_clock.h"
#include "platform/counter.h"

namespace {

TEST(DemoClock, MeasuresSecondsOnTheVirtualCounter) {
  DemoClock clock;
  CounterUseVirtual(1000);
  CounterSet(5000);
  clock.Start();
  EXPECT_EQ(clock.time, 0.0f);
  EXPECT_EQ(clock.frameCount, 0);

  CounterAdvance(1500);
  clock.Tick();
  EXPECT_FLOAT_EQ(clock.time, 1.5f);
  EXPECT_EQ(clock.frameCount, 1);

  clock.Tick();  // no counter change: the same time, one more tick
  EXPECT_FLOAT_EQ(clock.time, 1.5f);
  EXPECT_EQ(clock.frameCount, 2);

  clock.Start();  // a new phase counts from zero again
  EXPECT_EQ(clock.time, 0.0f);
  EXPECT_EQ(clock.frameCount, 0);
  CounterAdvance(250);
  clock.Tick();
  EXPECT_FLOAT_EQ(clock.time, 0.25f);
  EXPECT_EQ(clock.frameCount, 1);
  CounterUseReal();
}

// The difference is taken in 64-bit integers before dividing: far into the counter one tick
// is still one tick (in float, 2^40 + 1 and 2^40 are the same number).
TEST(DemoClock, TimeFarIntoTheCounterKeepsEveryTick) {
  DemoClock clock;
  CounterUseVirtual(1000);
  CounterSet(int64_t{1} << 40);
  clock.Start();
  CounterAdvance(1);
  clock.Tick();
  EXPECT_FLOAT_EQ(clock.time, 0.001f);
  CounterUseReal();
}

TEST(DemoClock, ZeroFrequencyKeepsTimeAtZero) {
  DemoClock clock;
  CounterUseVirtual(0);
  clock.Start();
  CounterAdvance(1000);
  clock.Tick();
  EXPECT_EQ(clock.time, 0.0f);
  EXPECT_EQ(clock.frameCount, 1);
  CounterUseReal();
}

TEST(DemoClock, RealCounterMovesForward) {
  DemoClock clock;
  CounterUseReal();
  clock.Start();
  int64_t before = clock.startCount, now = before;
  while (now == before) QueryPerformanceCounter(&now);
  clock.Tick();
  EXPECT_GT(clock.time, 0.0f);
  EXPECT_EQ(clock.frequency, 1000000000);
}

}  // namespace
