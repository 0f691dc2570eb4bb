// An adapter channel served by a Linux SocketCAN interface (can0, vcan0, ...).
// The interface's bit rate is the system's business (ip link); the channel
// sends and receives raw CAN frames on it.
#pragma once

#include <QString>
#include <memory>

#include "canbackend.h"

namespace controlcan {

// Opens a raw CAN socket bound to `iface`; null (and `error` filled) when the
// interface does not exist or the system has no SocketCAN.
std::shared_ptr<ICanBackend> OpenSocketCan(const QString& iface, QString* error);

}  // namespace controlcan
