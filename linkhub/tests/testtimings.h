// The waiting periods that tests hand to the data services they make.
#pragma once

#include "linkhub/datasrvtimings.h"

namespace bustest {

// Short waiting periods for the services under test, so that the tests wait
// on conditions and never on production periods. The pause wait stays a
// generous bound: it only ends early. The gap after each stop command keeps
// its production value: it lets the drive's replies to the stop commands
// come in before the stop drains the link, so that they cannot meet the
// next request.
inline DataSrvTimings TestTimings() {
  DataSrvTimings t;
  t.monitorCycleMs = 50;
  t.monitorDeviceGapMs = 10;
  t.monitorModuleGapMs = 2;
  t.monitorModuleGapSamplingMs = 20;
  t.connectSettleMs = 10;
  t.busConfigSettleMs = 2;
  t.busStopPollMs = 20;  // the stop's look for a silent line
  t.busParseIdleLimitMs = 1000;
  t.servoHeartbeatReadMs = 500;
  t.servoBeatPeriodMs = 60;
  t.servoBeatFailPauseMs = 40;
  t.servoAnalysisSettleMs = 10;
  t.servoBlockPollMs = 20;
  t.servoAnalysisPollMs = 30;
  t.streamIdleLimitMs = 1000;
  t.link.closeSettleMs = 0;
  t.link.usbCloseSettleMs = 0;
  return t;
}

}  // namespace bustest
