// The records and result codes that pass between the data services
// (CDataSrvBase and its protocol classes) and their callers.
#pragma once

#include <cstdint>

#include "win/types.h"

class CFunCode;

// Result codes of the data services' request operations.
constexpr int kSrvOk = 0;
constexpr int kSrvOffline = -1;         // offline, not provided, or the oscilloscope did not stop
constexpr int kSrvNoReply = -2;         // nothing sent, no reply in time; failed heartbeat; oscilloscope already runs
constexpr int kSrvBadReply = -3;        // error reply, wrong length, bad check; a failed run of a group read
constexpr int kSrvBusy = -4;            // the oscilloscope runs (IsReady is false)
constexpr int kSrvNotContiguous = -5;   // the codes of a contiguous read are not contiguous
constexpr int kSrvNoContiguous = -6;    // contiguous reads not provided by this kind of device
constexpr int kSrvTooManyCodes = -7;    // more than kMaxSafeGroupCodes in a safe group request

// Most codes one safe (multi-command) group request may carry.
constexpr int kMaxSafeGroupCodes = 10;
// Most registers one read request may ask for (the Modbus limit); longer
// contiguous reads are split.
constexpr int kMaxRegistersPerRead = 125;

// One module of a bus device; the caller builds the list.
struct _ModuleInf {
  std::int32_t nModuleID = 0;        // the key with which callers name the module
  std::int32_t nBusID = 0;           // the module's number (station) on the bus
  CFunCode* pHeartBeatCode = nullptr;  // read to prove the module answers; null: the service's own register
  bool bOnline = false;              // kept by the module heartbeats of the monitor thread
};

// One entry of the real-time monitor list.
struct _RealFunCode {
  std::int32_t nModuleID = -1;  // -1: the device itself
  CFunCode* pFunCode = nullptr;  // borrowed; must stay valid while listed
};

// Application events for CDataSrvBase::SendAppMessage: an even value pauses
// the monitor thread, the odd value after it resumes it.
enum APPMSG : std::int32_t {
  APPMSG_SERVO_ON = 0,      // servo on for a jog run
  APPMSG_SERVO_OFF = 1,
  APPMSG_ANALYSIS_START = 2,
  APPMSG_ANALYSIS_END = 3,
  APPMSG_PAUSE = 4,         // a further on/off pair
  APPMSG_RESUME = 5,
};

// Number of destination and buffer-time entries of OSC_CONFIG.
constexpr int kOscConfigTableSize = 100;
// Channels of a bus oscilloscope.
constexpr int kOscConfigChannels = 6;

// The oscilloscope set-up of a bus device (CDataSrvBase::SetOscConfig and
// SetModuleOscConfig of the bus services).
struct OSC_CONFIG {
  WORD wBaud = 0;
  WORD wSampleInterval = 0;
  WORD wChannelAddr[kOscConfigChannels] = {};  // 0 switches the channel off
  WORD wRunMode = 0;
  WORD wReserved1 = 0;  // filled by the windows; no data service reads it
  WORD wTokenMinInterval = 0;
  std::int16_t nDestModule[kOscConfigTableSize] = {};  // -1 ends the list
  WORD wBufferTime[kOscConfigTableSize] = {};
  WORD wReserved2 = 0;  // filled by the windows; no data service reads it
  DWORD dwWriteFlags = 0;  // WRITE_* bits below

  enum : DWORD {
    WRITE_BAUD = 1u << 0,
    WRITE_SAMPLE_INTERVAL = 1u << 1,
    WRITE_CHANNELS = 1u << 2,
    WRITE_RUN_MODE = 1u << 3,
    WRITE_TOKEN_INTERVAL = 1u << 4,
    WRITE_DESTINATIONS = 1u << 5,
    WRITE_BUFFER_TIMES = 1u << 6,
  };
};
