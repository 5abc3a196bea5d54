#include "testing/fake_platform.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// A call the wrapper failed to forward would reach Platform's default
// instead, unseen by the double: a Pause would sleep, a stop request be
// lost.
TEST(PlatformWrapper, HandsEveryCallToThePlatformItWraps) {
  FakePlatform fake;
  fake.memory = 1234;
  fake.stop = 15;
  fake.break_when = [] { return true; };
  fake.scripted_draws = {3};
  PlatformWrapper wrapper(fake);

  EXPECT_EQ(&wrapper.Files(), &fake.fs);
  EXPECT_EQ(wrapper.Now().Hundredths, fake.clock.Hundredths);
  wrapper.SeedRandom(99);
  EXPECT_EQ(fake.seed, 99u);
  EXPECT_EQ(wrapper.RandomBelow(6), 3);
  EXPECT_EQ(wrapper.MemoryAvailable(), 1234u);
  EXPECT_TRUE(wrapper.TakeBreak());
  EXPECT_EQ(wrapper.StopRequest(), 15);
  wrapper.Pause(std::chrono::hours(1));
  EXPECT_EQ(fake.pauses, 1);
  const Screen screen;
  wrapper.PresentNow(screen);
  EXPECT_TRUE(fake.shown_now);
  wrapper.Present(screen, true);
  EXPECT_TRUE(fake.final_screen);
  EXPECT_EQ(fake.presents, 2);
  wrapper.WriteError("orvanta: a line\n");
  EXPECT_EQ(fake.standard_error, "orvanta: a line\n");
}

}  // namespace
}  // namespace orvanta
