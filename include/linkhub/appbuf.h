// The records that pass between the data services and the frame builders.
#pragma once

#include <cstdint>

#include "win/types.h"

// Bytes a frame may hold in either direction (one link write or one reply).
constexpr int kAppBufSize = 1024;
// Bytes of register data one request can carry (128 registers).
constexpr int kRegCmdDataSize = 256;
// Bytes of values one read reply can hand back.
constexpr int kEchoDataSize = 256;

// One frame, to send or as received.
struct _AppBuf {
  BYTE data[kAppBufSize] = {};
  std::int32_t length = 0;  // bytes used
};

// One register request, filled by a data service.
struct _RegCmd {
  BYTE station = 0;                 // address of the drive or module on the line
  WORD address = 0;                 // first register
  WORD count = 0;                   // number of 16-bit registers (2 for a 32-bit code)
  BYTE data[kRegCmdDataSize] = {};  // values to write, wire order (high byte first)
  std::int32_t dataLength = 0;      // bytes of data used
  std::int32_t mode = 0;            // write kind, read only by the PX writes
};

// The values taken out of a read reply.
struct _EchoData {
  BYTE data[kEchoDataSize] = {};
  std::int32_t length = 0;
};
