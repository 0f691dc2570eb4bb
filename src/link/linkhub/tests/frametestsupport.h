// Frames for the link tests: bytes as a buffer and back, and bytes with
// their check sum.
#pragma once

#include <algorithm>
#include <vector>

#include "linkhub/appbuf.h"
#include "linkhub/prtcbase.h"

namespace frametest {

inline _AppBuf BufOf(const std::vector<BYTE>& bytes) {
  _AppBuf b;
  std::copy(bytes.begin(), bytes.end(), b.data);
  b.length = static_cast<int>(bytes.size());
  return b;
}

inline std::vector<BYTE> BytesOf(const _AppBuf& b) { return std::vector<BYTE>(b.data, b.data + b.length); }

// The bytes followed by their CRC-16/MODBUS, low byte first.
inline std::vector<BYTE> WithCrc(const std::vector<BYTE>& bytes) {
  _AppBuf b = BufOf(bytes);
  CPrtcBase::AppendCrc(b, b.length);
  return BytesOf(b);
}

}  // namespace frametest
