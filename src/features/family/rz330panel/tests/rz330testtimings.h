// The RZ330 pages' timings for tests against the simulated RZ330 (its
// commands take 30 ms, its calibration 150 ms): short polls and settles, a
// request time-out generous enough for a loaded machine.
#pragma once

#include "rz330panel/rz330device.h"

inline RZ330_TIMINGS RZ330TestTimings() {
  RZ330_TIMINGS t;
  t.requestMs = 400;
  t.commandSettleReadMs = 10;
  t.commandSettleWriteMs = 10;
  t.commandPollMs = 20;
  t.initStepMs = 1;
  t.initPollMs = 40;
  t.correctStepMs = 1;
  t.uvSettleMs = 200;
  return t;
}
