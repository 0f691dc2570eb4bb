// Fuzz target: every reply check of every protocol class on one reply, plus
// every builder on a request made of the same bytes.
//
// Input: byte 0 chooses how the reply's length field relates to its bytes
// (as received, claiming more than received, above the buffer, negative);
// byte 1 is the number of reply bytes, the rest waits on a link from which
// the servo check may complete a short error reply.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../fuzzsupport.h"
#include "linkhub/prtcmodbusrtu.h"
#include "linkhub/prtcpx.h"
#include "linkhub/prtcservonew.h"
#include "linkhub/prtctq170osc.h"
#include "linkhub/prtcunibus.h"
#include "linkhub/prtcunibusbrocast.h"
#include "portlayer/jadriobase.h"

namespace {

// A link whose application ring holds the bytes after the reply.
class HeldBytesLink : public CJadrIOBase {
 public:
  void Hold(const std::uint8_t* data, std::size_t len) {
    m_AppRing.Reset();
    m_AppRing.Write(static_cast<int>(len), data);
  }
  int ReadBuf(BYTE* out, int len, unsigned) override {
    const int n = m_AppRing.Read(len, out);
    return n > 0 ? n : -1;
  }
};

struct Protocols {
  CPrtcModBusRTU modbus;
  CPrtcServoNew servo;
  CPrtcPX px;
  CPrtcUniBus bus;
  CPrtcUniBusBroCast broadcast;
  CPrtcTQ170Osc tq170;
  HeldBytesLink link;
  std::vector<CPrtcBase*> all() { return {&modbus, &servo, &px, &bus, &broadcast, &tq170}; }
};

void CheckReplies(Protocols& p, const _AppBuf& reply, const std::uint8_t* rest, std::size_t restLen) {
  for (CPrtcBase* prtc : p.all()) {
    if (prtc == &p.servo) p.link.Hold(rest, restLen);
    _EchoData echo;
    echo.length = -77;
    if (prtc->ParseReadEcho(reply, echo) == 0) {
      FuzzCheck(echo.length >= 0 && echo.length <= kEchoDataSize, "echo length within its buffer");
      FuzzCheck(echo.length <= reply.length, "echo no longer than the reply");
      FuzzCheck(CPrtcBase::HasValidCrc(reply), "accepted replies carry a valid CRC");
    }
    prtc->ParseWriteEcho(reply, echo);
    prtc->ParseErrorEcho(reply);
    prtc->ParseMultiCmmdErrorEcho(reply);
    // The same bytes as a request of their own and as any reply to it.
    prtc->MatchReply(reply, reply);
  }
}

void CheckBuilders(Protocols& p, const std::uint8_t* data, std::size_t size) {
  if (size < 8) return;
  _RegCmd cmd;
  cmd.station = data[0];
  cmd.address = static_cast<WORD>((data[1] << 8) | data[2]);
  cmd.count = static_cast<WORD>((data[3] << 8) | data[4]);
  cmd.mode = static_cast<std::int8_t>(data[5]);
  cmd.dataLength = static_cast<std::int8_t>(data[6]) * 3;
  std::memcpy(cmd.data, data + 7, std::min<std::size_t>(size - 7, sizeof cmd.data));
  std::vector<_RegCmd> list(std::min<std::size_t>(data[7], 300), cmd);
  for (CPrtcBase* prtc : p.all()) {
    _AppBuf out;
    for (int reply : {prtc->BuildReadCmmd(cmd, out), prtc->BuildWriteCmmd(cmd, out),
                      prtc->BuildMultiReadCmmd(list, out), prtc->BuildMultiWriteCmmd(list, out),
                      prtc->BuildElecTagCmmd(out, data[0], cmd.count), prtc->BuildReadDataCmmd(out, data[0], 1, 2)}) {
      FuzzCheck(reply <= kAppBufSize, "announced reply fits a frame buffer");
      FuzzCheck(out.length >= 0 && out.length <= kAppBufSize, "built frame fits its buffer");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Protocols* p = [] {
    FuzzQuietLog();
    return new Protocols;
  }();
  if (size < 2) return 0;
  const std::uint8_t mode = data[0];
  const std::size_t n = std::min<std::size_t>({data[1], size - 2, kAppBufSize});
  _AppBuf reply;
  std::memcpy(reply.data, data + 2, n);
  reply.length = static_cast<int>(n);
  switch (mode & 3) {
    case 1: reply.length = std::min<int>(kAppBufSize, reply.length + (mode >> 2)); break;  // claims stale bytes
    case 2: reply.length = kAppBufSize + 1 + (mode >> 2); break;
    case 3: reply.length = -1 - (mode >> 2); break;
    default: break;
  }
  CheckReplies(*p, reply, data + 2 + n, size - 2 - n);
  CheckBuilders(*p, data + 2, size - 2);
  return 0;
}
