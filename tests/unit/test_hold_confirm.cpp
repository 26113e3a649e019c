#include <gtest/gtest.h>

#include "ui/hold_confirm.h"

using namespace wt;

namespace {
constexpr double FRAME = 1.0 / 60.0;
// Runs `frames` frames; returns how many of them started a hold.
int run(HoldConfirm& h, bool held, int frames, bool* confirmed = nullptr) {
  int started = 0;
  for (int i = 0; i < frames; ++i) {
    const auto s = h.step(held, FRAME);
    started += s.started ? 1 : 0;
    if (confirmed != nullptr && s.confirmed) *confirmed = true;
  }
  return started;
}
}  // namespace

TEST(HoldConfirm, FullHoldConfirmsAfterTwoSecondsWithOneClick) {
  HoldConfirm h;
  bool confirmed = false;
  EXPECT_EQ(run(h, true, 119, &confirmed), 1);
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(h.caption(), "Halten: 0.0s");
  EXPECT_TRUE(h.step(true, FRAME).confirmed);
}

TEST(HoldConfirm, ReleasedHoldDrainsTwoAndAHalfTimesAsFastAndResumes) {
  HoldConfirm h;
  run(h, true, 60);  // one second
  EXPECT_NEAR(h.held_seconds(), 1.0, 1e-9);
  EXPECT_EQ(h.caption(), "Halten: 1.0s");
  EXPECT_NEAR(h.progress(), 0.5, 1e-9);
  run(h, false, 12);  // 0.2 s let go drains 0.5 s
  EXPECT_NEAR(h.held_seconds(), 0.5, 1e-9);
  // Pressing again continues from what is left, with a new click.
  bool confirmed = false;
  EXPECT_EQ(run(h, true, 89, &confirmed), 1);
  EXPECT_FALSE(confirmed);
  EXPECT_TRUE(h.step(true, FRAME).confirmed);  // 0.5 + 1.5 s

  HoldConfirm drained;
  run(drained, true, 60);
  run(drained, false, 24);  // 0.4 s empties a 1-second hold
  EXPECT_NEAR(drained.held_seconds(), 0.0, 1e-9);
  EXPECT_EQ(drained.caption(), "Halten (2s)");
  run(drained, false, 10);
  EXPECT_EQ(drained.held_seconds(), 0.0);  // never below zero
}

TEST(HoldConfirm, CaptionThresholdAndBadFrameTimes) {
  HoldConfirm h;
  h.step(true, 0.05);
  EXPECT_EQ(h.caption(), "Halten (2s)");  // 0.05 s is not yet "exceeds"
  h.step(true, 0.01);
  EXPECT_EQ(h.caption(), "Halten: 1.9s");
  h.step(true, std::numeric_limits<double>::quiet_NaN());
  h.step(true, -5.0);
  EXPECT_NEAR(h.held_seconds(), 0.06, 1e-9);
  h.step(true, 10.0);
  EXPECT_EQ(h.progress(), 1.0);
}
