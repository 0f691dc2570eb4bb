// The records and result codes that pass between the data services
// (CDataSrvBase and its protocol classes) and their callers.
#pragma once

#include <cstdint>

#include "win/types.h"

class CFunCode;

// Result codes of the data services' request operations.
constexpr int kSrvOk = 0;
constexpr int kSrvOffline = -1;        // offline, not provided, or the oscilloscope did not stop
constexpr int kSrvNoReply = -2;        // nothing sent, no reply in time; failed heartbeat; oscilloscope already runs
constexpr int kSrvBadReply = -3;       // error reply, wrong length, bad check; a failed run of a group read
constexpr int kSrvBusy = -4;           // the oscilloscope runs (IsReady is false)
constexpr int kSrvNotContiguous = -5;  // the codes of a contiguous read are not contiguous
constexpr int kSrvNoContiguous = -6;   // contiguous reads not provided by this kind of device
constexpr int kSrvTooManyCodes = -7;   // more than kMaxSafeGroupCodes in a safe group request

// Most codes one safe (multi-command) group request may carry.
constexpr int kMaxSafeGroupCodes = 10;
// Most registers one read request may ask for (the Modbus limit); longer
// contiguous reads are split.
constexpr int kMaxRegistersPerRead = 125;

// One module of a bus device; the caller builds the list.
struct _ModuleInf {
  std::int32_t nModuleID = 0;          // the key with which callers name the module
  std::int32_t nBusID = 0;             // the module's number (station) on the bus
  CFunCode* pHeartBeatCode = nullptr;  // read to prove the module answers; null: the service's own register
  bool bOnline = false;                // kept by the module heartbeats of the monitor thread
};

// One entry of the real-time monitor list.
struct _RealFunCode {
  std::int32_t nModuleID = -1;   // -1: the device itself
  CFunCode* pFunCode = nullptr;  // borrowed; must stay valid while listed
};

// Application events for CDataSrvBase::SendAppMessage: an even value pauses
// the monitor thread, the odd value after it resumes it.
enum APPMSG : std::int32_t {
  APPMSG_SERVO_ON = 0,  // servo on for a jog run
  APPMSG_SERVO_OFF = 1,
  APPMSG_ANALYSIS_START = 2,
  APPMSG_ANALYSIS_END = 3,
  APPMSG_PAUSE = 4,  // a further on/off pair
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
  WORD wReserved2 = 0;     // filled by the windows; no data service reads it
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

// The servo oscilloscope's set-up (CDataSrvBase::SetOscConfig).
struct SERVO_OSC_CONFIG {
  std::int32_t nMode = 0;   // sampling mode, H3210 (kServoSampleModes)
  WORD wClockDiv = 0;       // sampling clock divider, H3211
  BYTE bySelector[4] = {};  // channel selectors 1 to 4: H3212 = 1 x 256 + 2, H3213 = 3 x 256 + 4
  BYTE byReserved = 0;      // cleared by SetOscConfig
  std::int32_t nFlags = 0;  // WRITE_* bits

  enum : std::int32_t { WRITE_MODE = 1, WRITE_DIVIDER = 2, WRITE_CHANNELS = 4 };
};

// The servo oscilloscope's trigger (CDataSrvBase::SetOscTrigger).
struct SERVO_OSC_TRIGGER {
  BYTE byASource[2] = {};  // trigger A source, H3214 = first x 256 + second
  WORD wALevel = 0;        // H3215
  BYTE byBSource[2] = {};  // trigger B source, H3216
  WORD wBLevel = 0;        // H3217
  WORD wCondition = 0;     // H3218
  WORD wPosition = 0;      // trigger position, H3219
  BYTE byFlags = 0;        // WRITE_* bits

  enum : BYTE {
    WRITE_A_SOURCE = 1 << 0,
    WRITE_A_LEVEL = 1 << 1,
    WRITE_B_SOURCE = 1 << 2,
    WRITE_B_LEVEL = 1 << 3,
    WRITE_CONDITION = 1 << 4,
    WRITE_POSITION = 1 << 5,
  };
};

// The open-loop analysis's record (CDataSrvBase::StartOpenLoopRigAnaly):
// three 32-bit fields, of which the third is written to H2F57.
struct SERVO_OPENLOOP_ANALY {
  std::int32_t nField0 = 0;
  std::int32_t nField1 = 0;
  std::int32_t nParameter = 0;  // H2F57
};

// The TQ170 oscilloscope's set-up (CDataSrvBase::SetOscConfig).
struct TQ170_OSC_CONFIG {
  std::int32_t nChannels = 0;  // enables: byte 0 = channel 1 ... byte 3 = channel 4 (non-zero: on)
  std::int32_t nBaudCode = 0;  // TQ170_BAUD_* (its low byte is sent)
  std::int32_t nRateCode = 0;  // sample-rate code (its low byte is sent)
  std::int32_t nFlags = 0;     // WRITE_* bits

  enum : std::int32_t { WRITE_CHANNELS = 1, WRITE_BAUD = 2, WRITE_RATE = 4 };
};
