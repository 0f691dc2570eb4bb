// DataSrvTimings: the waiting periods of a data service (how often it looks,
// how long it pauses, settles and waits for silence), handed to it when it is
// made. The defaults are the production values; tests hand in short ones so
// that they wait on conditions, not on production periods. Reply time-outs
// are part of each request, except the servo heartbeat's: it decides how long
// a silent drive takes to be found offline.
#pragma once

#include "portlayer/linktimings.h"

struct DataSrvTimings {
  // ---- every service: the monitor thread and the connection (ms) -------------
  unsigned monitorCycleMs = 500;              // a pass over the monitored codes, then this pause
  unsigned monitorDeviceGapMs = 100;          // after each monitored device code
  unsigned monitorModuleGapMs = 10;           // after each monitored module code
  unsigned monitorModuleGapSamplingMs = 200;  // the same while the oscilloscope runs
  unsigned monitorPauseWaitMs = 3000;         // a pause waits this long for the monitor's safe point
  unsigned connectSettleMs = 100;             // before and after the first stop of a new connection
  // A drive station that is asked nothing for its communication watchdog
  // stops itself (the drive modules of a rack: fault 0x31); the monitor asks
  // every connected station within half of it (0: no watchdog, no deadline).
  unsigned stationWatchdogMs = 1000;
  // A station's keep-alive falls due this long before half its watchdog has
  // passed since the monitor last asked it: the time the keep-alive may wait
  // for the request in flight and for a loaded machine to run its thread.
  unsigned keepAliveLeadMs = 200;

  // ---- bus services (ms) ------------------------------------------------------
  unsigned busConfigSettleMs = 20;         // before every oscilloscope configuration write or broadcast
  unsigned busStopPollMs = 500;            // between two stop broadcasts, looking for a silent line
  unsigned busStopBroadcasts = 50;         // stop broadcasts at most (a count, not ms)
  unsigned busParseIdleLimitMs = 5000;     // the parse thread gives up without frames
  unsigned busConfigReplyMs = 1000;        // an oscilloscope configuration write's reply (the CAN heartbeat's too)
  unsigned busHeartbeatCodeReadMs = 1000;  // a module's own heartbeat code: how long a silent module is waited for

  // ---- servo and TQ170 services (ms) -----------------------------------------
  unsigned servoHeartbeatReadMs = 2000;  // the servo's heartbeat read: how long a silent drive is waited for
  unsigned servoParamTimeoutMs = 2000;   // reads and writes by parameter number (the sampling's looks among them)
  unsigned servoBeatPeriodMs = 600;      // the analyses' interaction heartbeat
  unsigned servoBeatFailPauseMs = 400;   // after a failed interaction heartbeat
  unsigned servoAnalysisSettleMs = 200;  // before an analysis's preparation
  unsigned servoBlockPollMs = 200;       // between two looks whether a recorded block is ready
  unsigned servoSectorAnswerMs = 2000;   // a recorded block's sector answer is waited for this long
  unsigned servoSectorSettleMs = 10;     // after taking the link for a sector's request
  unsigned servoAnalysisPollMs = 300;    // between two looks whether an analysis's data are ready
  unsigned streamIdleLimitMs = 3000;     // a stream without frames this long ends the sampling
  unsigned stopCommandGapMs = 50;        // after each of the stop writes or commands
  unsigned tq170HeartbeatReadMs = 500;   // the TQ170's heartbeat read: how long a silent inverter is waited for
  unsigned tq170CommandReplyMs = 1000;   // a TQ170 oscilloscope command's reply

  // ---- the links the service makes (a shared link keeps its maker's) ----------
  LinkTimings link;
};
