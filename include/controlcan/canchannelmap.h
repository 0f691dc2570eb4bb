// Which interface serves a CAN adapter channel.
//
// The ControlCAN stand-in (controlcan.h) names each adapter channel by
// (device type, device index, channel index). The interface that carries it
// is read from config/controlcan.ini in the program folder:
//
//   [Device3_0]          ; device type 3, device index 0
//   Channel0=can0        ; a SocketCAN interface
//   Channel1=loopback1   ; a name beginning with "loopback": an in-process bus
//
// A channel without a setting has no interface and cannot be initialised.
// Tests and tools may set an override, which wins over the file.
#pragma once

#include <QString>

#include "win/types.h"

namespace controlcan {

// Names beginning with this select the in-process loopback bus of that name:
// every channel initialised on the same name is a node of one bus and gets the
// frames that the other nodes transmit (as a SocketCAN vcan interface does).
inline constexpr const char* kLoopbackPrefix = "loopback";

// The interface name for the channel: the override when one is set, else the
// setting of config/controlcan.ini, else an empty text.
QString ChannelInterface(DWORD devType, DWORD devIndex, DWORD canIndex);

// Sets (or, with an empty name, removes) the override for one channel.
void SetChannelInterface(DWORD devType, DWORD devIndex, DWORD canIndex, const QString& name);

// Removes every override.
void ClearChannelInterfaces();

// True when `name` selects a loopback bus.
bool IsLoopbackInterface(const QString& name);

}  // namespace controlcan
