// One adapter channel's transport: a SocketCAN socket or a loopback bus node.
#pragma once

#include <cstddef>

#include "controlcan/controlcan.h"

namespace controlcan {

class ICanBackend {
 public:
  virtual ~ICanBackend() = default;
  // Sends one frame; false when it could not be sent.
  virtual bool Send(const VCI_CAN_OBJ& frame) = 0;
  // Takes up to `size` frames, waiting up to `waitMs` for the first; returns
  // the number taken. Returns early (0) once Close() was called.
  virtual int Receive(VCI_CAN_OBJ* frames, std::size_t size, int waitMs) = 0;
  // Drops every received frame that waits.
  virtual void Clear() = 0;
  // Stops the channel: wakes a waiting Receive, later sends fail.
  virtual void Close() = 0;
};

// Receive time stamp in the vendor's unit (0.1 ms), from a steady clock.
UINT NowTimeStamp();

}  // namespace controlcan
