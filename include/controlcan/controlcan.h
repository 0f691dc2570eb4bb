// ControlCAN: the CAN adapter operations the workbench calls, in the shape of
// the adapter vendor's published interface (VCI_* calls on a device type, a
// device index and a channel index, with the VCI_CAN_OBJ frame record).
//
// Our implementation serves each adapter channel from a Linux SocketCAN
// interface, or from an in-process loopback bus for tests and demonstrations.
// Which interface serves (device type, device index, channel) comes from
// config/controlcan.ini in the program folder (see canchannelmap.h), or from
// an override set by a test.
//
// The lifecycle is the vendor's: open the device, initialise a channel, start
// it, then transmit and receive; clear empties the channel's receive queue;
// closing the device closes every channel of it once its last opener closed.
// All calls are thread-safe: a receive thread may wait in VCI_Receive while a
// request thread transmits and another closes the device.
#pragma once

#include <cstddef>

#include "win/types.h"

// One CAN frame as the vendor's library publishes it (24 bytes).
struct VCI_CAN_OBJ {
  UINT ID;          // 11-bit or 29-bit identifier, right-aligned
  UINT TimeStamp;   // receive time in units of 0.1 ms (received frames)
  BYTE TimeFlag;    // 1: TimeStamp is valid
  BYTE SendType;    // 0: normal send (retried by the controller)
  BYTE RemoteFlag;  // 1: remote frame
  BYTE ExternFlag;  // 1: 29-bit extended identifier
  BYTE DataLen;     // data bytes used, 0 to 8
  BYTE Data[8];
  BYTE Reserved[3];
};
static_assert(sizeof(VCI_CAN_OBJ) == 24, "VCI_CAN_OBJ is the vendor's 24-byte record");

// Channel configuration handed to VCI_InitCAN.
struct VCI_INIT_CONFIG {
  DWORD AccCode;  // acceptance code
  DWORD AccMask;  // acceptance mask (0xFFFFFFFF: accept every frame)
  DWORD Reserved;
  BYTE Filter;   // filter mode
  BYTE Timing0;  // bus-timing register 0 (bit rate)
  BYTE Timing1;  // bus-timing register 1 (bit rate)
  BYTE Mode;     // 0 normal, 1 listen only
};

// Largest number of frames that one VCI_Receive or VCI_Transmit handles.
constexpr std::size_t kVciMaxFramesPerCall = 1000;

// 1 on success, 0 on failure. `reserved` is ignored.
DWORD VCI_OpenDevice(DWORD devType, DWORD devIndex, DWORD reserved);
// 1 on success, 0 when the device was not open.
DWORD VCI_CloseDevice(DWORD devType, DWORD devIndex);
// Binds the channel to its interface; 1 on success, 0 when the device is not
// open or the interface cannot be opened. Initialising again re-opens it.
DWORD VCI_InitCAN(DWORD devType, DWORD devIndex, DWORD canIndex, const VCI_INIT_CONFIG* config);
// 1 on success, 0 when the channel was not initialised.
DWORD VCI_StartCAN(DWORD devType, DWORD devIndex, DWORD canIndex);
// Sends up to `count` frames in order; returns the number sent, 0 when none
// could be sent, -1 when the channel is not started.
int VCI_Transmit(DWORD devType, DWORD devIndex, DWORD canIndex, const VCI_CAN_OBJ* frames, ULONG count);
// Takes up to `size` received frames, waiting up to `waitMs` for the first;
// returns the number taken (0 none), -1 when the channel is not started.
int VCI_Receive(DWORD devType, DWORD devIndex, DWORD canIndex, VCI_CAN_OBJ* frames, ULONG size, int waitMs);
// Drops every frame waiting in the channel's receive queue; 1 on success.
DWORD VCI_ClearBuffer(DWORD devType, DWORD devIndex, DWORD canIndex);
