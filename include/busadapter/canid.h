// _CANID: the 29-bit extended identifier with which the drives' RTU frames
// travel over CAN. Bits from the least significant:
//   0-7   source node              8-15  destination node
//   16-22 function index: 0x30 single frame, 0x31 first frame of a transfer,
//         0x32 end frame, 0x33 error frame; in data frames the sequence 0-127
//   23    data frame of a multi-frame transfer
//   24    direction: 1 from the PC to a drive, 0 from a drive
//   25-28 always 0xF
#pragma once

#include "win/types.h"

constexpr BYTE kCanSingleFrame = 0x30;
constexpr BYTE kCanFirstFrame = 0x31;
constexpr BYTE kCanEndFrame = 0x32;
constexpr BYTE kCanErrorFrame = 0x33;
constexpr BYTE kCanFrameMark = 0xF;      // bits 25 to 28 of every frame
constexpr BYTE kCanSequenceMask = 0x7F;  // 7 bits of function index / sequence

struct _CANID {
  BYTE source = 0;
  BYTE destination = 0;
  BYTE funIndex = 0;               // 7 bits
  bool dataFlag = false;           // bit 23
  bool toDrive = false;            // bit 24
  BYTE frameFlag = kCanFrameMark;  // 4 bits

  static constexpr _CANID FromRaw(DWORD id) {
    _CANID c;
    c.source = static_cast<BYTE>(id & 0xFF);
    c.destination = static_cast<BYTE>((id >> 8) & 0xFF);
    c.funIndex = static_cast<BYTE>((id >> 16) & kCanSequenceMask);
    c.dataFlag = ((id >> 23) & 1) != 0;
    c.toDrive = ((id >> 24) & 1) != 0;
    c.frameFlag = static_cast<BYTE>((id >> 25) & 0xF);
    return c;
  }
  constexpr DWORD ToRaw() const {
    return static_cast<DWORD>(source) | (static_cast<DWORD>(destination) << 8) |
           (static_cast<DWORD>(funIndex & kCanSequenceMask) << 16) | (static_cast<DWORD>(dataFlag ? 1 : 0) << 23) |
           (static_cast<DWORD>(toDrive ? 1 : 0) << 24) | (static_cast<DWORD>(frameFlag & 0xF) << 25);
  }
};
