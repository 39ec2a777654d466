#include <gtest/gtest.h>

#include "app/demo_clock.h"
#include "platform/counter.h"

#include <unistd.h>

namespace {

TEST(DemoClock, MeasuresSecondsOnTheVirtualCounter) {
  DemoClock clock;
  CounterUseVirtual(1000);
  CounterSet(5000);
  clock.Start();
  EXPECT_EQ(clock.time, 0.0f);
  EXPECT_EQ(clock.frameCount, 0);
  EXPECT_EQ(clock.endClock, 0);

  CounterAdvance(1500);
  clock.Tick();
  EXPECT_FLOAT_EQ(clock.time, 1.5f);
  EXPECT_FLOAT_EQ(clock.delta, 1.5f);
  EXPECT_EQ(clock.frameCount, 1);

  clock.Tick();  // no counter change: same time, zero delta
  EXPECT_FLOAT_EQ(clock.time, 1.5f);
  EXPECT_EQ(clock.delta, 0.0f);
  EXPECT_EQ(clock.previousTime, 1.5f);
  EXPECT_EQ(clock.frameCount, 2);

  clock.StampEnd("output.ytx");  // touches only endClock and creates no file
  EXPECT_FLOAT_EQ(clock.time, 1.5f);
  EXPECT_EQ(clock.frameCount, 2);
  EXPECT_NE(clock.endClock, 0);
  EXPECT_NE(access("output.ytx", F_OK), 0);

  clock.Start();  // a new phase counts from zero again
  EXPECT_EQ(clock.frameCount, 0);
  CounterAdvance(250);
  clock.Tick();
  EXPECT_FLOAT_EQ(clock.time, 0.25f);
  EXPECT_EQ(clock.frameCount, 1);
  CounterUseReal();
}

TEST(DemoClock, ZeroFrequencyKeepsTimeAtZero) {
  DemoClock clock;
  CounterUseVirtual(0);
  clock.Start();
  CounterAdvance(1000);
  clock.Tick();
  EXPECT_EQ(clock.time, 0.0f);
  EXPECT_EQ(clock.delta, 0.0f);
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
