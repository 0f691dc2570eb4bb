// The in-process loopback CAN bus: every channel initialised on the same
// loopback name is a node of one bus; a frame sent by a node is queued for
// every other node (not for the sender), as on a SocketCAN vcan interface.
#pragma once

#include <QString>
#include <memory>

#include "canbackend.h"

namespace controlcan {

// Frames one node can hold before newer ones are dropped (a controller
// overrun); 16384 frames are 1.6 s of a fully loaded 1 Mbit/s bus.
constexpr std::size_t kLoopbackQueueFrames = 16384;

// A new node on the bus called `name`.
std::shared_ptr<ICanBackend> JoinLoopbackBus(const QString& name);

}  // namespace controlcan
