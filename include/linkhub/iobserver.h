// IObServer and OSC_DATA: how oscilloscope data reach the windows.
//
// A data service fills one OSC_DATA record per notification and hands it to
// every attached observer whose type has bit 0 set, on the service's own
// oscilloscope thread, while it holds its observer lock. An observer reads the
// record during the call and must only copy or queue what it keeps (the
// channel vectors are emptied right after the call); it must not attach or
// detach observers, nor call the service's oscilloscope operations, from
// inside the call.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "win/types.h"

// Kinds of an oscilloscope notification (OSC_DATA::nKind).
enum : std::int32_t {
  OSC_KIND_BLOCK = 1,     // one complete sampling, or one sector of it
  OSC_KIND_STREAM = 2,    // one received frame
  OSC_KIND_ANALYSIS = 3,  // the servo waits for analysis data
};

// Bit of IObServer::GetObServerType: the observer wants OnOscData.
constexpr int kObServerWantsOscData = 1;

struct OSC_DATA {
  std::int32_t nDevID = 0;     // the service's device id, set before every notification
  std::int32_t nModuleID = 0;  // the module of the frame (bus services)
  std::int32_t nKind = 0;      // OSC_KIND_*
  WORD wComplete = 0;          // block: low byte true when the map holds the whole sampling;
                               // TQ170 stream: the next expected frame number; bus: the frame number
  std::int32_t nStarted = 0;   // 1 once a block sampling started
  std::int32_t nProgress = 0;  // sectors received so far
  std::int32_t nTotal = 0;     // sectors expected
  bool bAbort = false;         // the sampling ended: the drive stopped answering or the data were bad
  bool bFrameError = false;    // the frame failed its check
  std::int32_t nBlock = 0;     // index of the block being read
  // Channel number (1..4 servo and TQ170, 1..6 bus) to its samples.
  std::map<BYTE, std::vector<std::int32_t>> channels;

  bool IsComplete() const { return (wComplete & 0xFF) != 0; }
};

class IObServer {
 public:
  virtual ~IObServer() = default;
  // One notification; `record` is an OSC_DATA*. Called on the data
  // service's oscilloscope thread.
  virtual void OnOscData(void* record) = 0;
  // A two-argument notice; the data services never send it.
  virtual void OnNotify(int, int) {}
  // The observer's kind as bits (kObServerWantsOscData).
  virtual int GetObServerType() = 0;
};
