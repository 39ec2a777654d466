#include <gtest/gtest.h>

#include "app/demo_clock.h"
#include "platform/counter.h"

#include <unistd.h>

namespace {

TEST(DemoClock, MeasuresSecondsOnTheVirtualCounter) {
  CounterUseVirtual(1000);
  CounterSet(5000);
  DemoClock::Start();
  EXPECT_EQ(DemoClock::time, 0.0f);
  EXPECT_EQ(DemoClock::frameCount, 0);
  EXPECT_EQ(DemoClock::endClock, 0);

  CounterAdvance(1500);
  DemoClock::Tick();
  EXPECT_FLOAT_EQ(DemoClock::time, 1.5f);
  EXPECT_FLOAT_EQ(DemoClock::delta, 1.5f);
  EXPECT_EQ(DemoClock::frameCount, 1);

  DemoClock::Tick();  // no counter change: same time, zero delta
  EXPECT_FLOAT_EQ(DemoClock::time, 1.5f);
  EXPECT_EQ(DemoClock::delta, 0.0f);
  EXPECT_EQ(DemoClock::previousTime, 1.5f);
  EXPECT_EQ(DemoClock::frameCount, 2);

  DemoClock::StampEnd("output.ytx");  // touches only endClock and creates no file
  EXPECT_FLOAT_EQ(DemoClock::time, 1.5f);
  EXPECT_EQ(DemoClock::frameCount, 2);
  EXPECT_NE(DemoClock::endClock, 0);
  EXPECT_NE(access("output.ytx", F_OK), 0);

  DemoClock::Start();  // a new phase counts from zero again
  EXPECT_EQ(DemoClock::frameCount, 0);
  CounterAdvance(250);
  DemoClock::Tick();
  EXPECT_FLOAT_EQ(DemoClock::time, 0.25f);
  EXPECT_EQ(DemoClock::frameCount, 1);
  CounterUseReal();
}

TEST(DemoClock, ZeroFrequencyKeepsTimeAtZero) {
  CounterUseVirtual(0);
  DemoClock::Start();
  CounterAdvance(1000);
  DemoClock::Tick();
  EXPECT_EQ(DemoClock::time, 0.0f);
  EXPECT_EQ(DemoClock::delta, 0.0f);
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
