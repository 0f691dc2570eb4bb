/*
 * Pins down the colour helpers with fixed numbers: conversion between COLORREF and QColor,
 * per-channel adjustment, and blending in steps. A COLORREF holds red in its lowest byte, so the
 * hexadecimal values read blue, green, red.
 */
#include <gtest/gtest.h>

#include "winui/colors.h"

namespace {

TEST(Colors, ColorRefAndQColorRoundTrip) {
  const QColor c = win::ToQColor(0xB7512C);  // red 0x2C, green 0x51, blue 0xB7
  EXPECT_EQ(c.red(), 0x2C);
  EXPECT_EQ(c.green(), 0x51);
  EXPECT_EQ(c.blue(), 0xB7);
  EXPECT_EQ(win::ToColorRef(c), 0xB7512Cu);
  EXPECT_EQ(win::ToColorRef(QColor(1, 2, 3, 10)), RGB(1, 2, 3));                // alpha dropped
  EXPECT_EQ(win::ToQColor(0xFF000000u | 0x123456u), win::ToQColor(0x123456u));  // high byte ignored
}

TEST(Colors, AdjustColorClampsEachChannel) {
  EXPECT_EQ(AdjustColor(0xFFFFFF, 10, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(AdjustColor(0x000000, -20, -30, -40), 0x000000u);
  EXPECT_EQ(AdjustColor(RGB(100, 100, 100), -20, -30, -40), RGB(80, 70, 60));
  // The channels are clamped separately: 250 + 10 stops at 255, 5 - 10 stops at 0, and 128 is
  // unchanged.
  EXPECT_EQ(AdjustColor(RGB(250, 5, 128), 10, -10, 0), RGB(255, 0, 128));
}

TEST(Colors, BlendColorFollowsTheSingleThenDoubleRule) {
  struct Case {
    COLORREF from, to;
    int step, steps;
    COLORREF want;
  } cases[] = {
      {RGB(0, 0, 0), RGB(255, 255, 255), 0, 10, RGB(0, 0, 0)},
      {RGB(0, 0, 0), RGB(255, 255, 255), 5, 10, RGB(127, 127, 127)},  // 5 * 25.5 = 127.5, truncated
      {RGB(0, 0, 0), RGB(255, 255, 255), 10, 10, RGB(255, 255, 255)},
      {RGB(255, 255, 255), RGB(0, 0, 0), 1, 3, RGB(170, 170, 170)},  // 255 - 85
      {RGB(0, 0, 0), RGB(100, 0, 0), 1, 3, RGB(33, 0, 0)},           // 33.333..f
      {RGB(10, 200, 30), RGB(10, 100, 90), 2, 4, RGB(10, 150, 60)},  // equal channel stays
      {RGB(0, 0, 0), RGB(1, 0, 0), 254, 255, RGB(0, 0, 0)},          // 254 * (1/255) < 1
  };
  // The result is the start plus step times the per-step change, cut to whole numbers. For 2 of 4
  // from (10, 200, 30) to (10, 100, 90), green is 200 - 2 * 25 = 150 and blue is 30 + 2 * 15 = 60.
  for (const Case& c : cases) EXPECT_EQ(BlendColor(c.from, c.to, c.step, c.steps), c.want) << c.step << "/" << c.steps;
  EXPECT_EQ(BlendColor(0x123456, 0xABCDEF, 3, 0), 0x123456u);  // no steps: the start colour
}

}  // namespace
