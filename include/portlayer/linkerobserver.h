// ILinkerObServer: told by the I/O server of every completion and event of the
// links it serves (connect 1, accept 2, read 3, write 4, peer closed 5,
// connection refused 6, truncated datagram 7).
//
// Called on the I/O server's thread (write completions: on the writing thread);
// an observer must return quickly and must not delete the link it is told of.
#pragma once

#include "portlayer/jadriobase.h"

class ILinkerObServer {
 public:
  virtual ~ILinkerObServer() = default;
  virtual void OnAsynNotify(CJadrIOBase* link, IOCP_OPERATION event) = 0;
};
