// CPrtcUniBusBroCast: the module bus's broadcast: a write goes to station 0
// with function 0x68 and two data bytes, and no module answers it.
#pragma once

#include "linkhub/prtcunibus.h"

class CPrtcUniBusBroCast : public CPrtcUniBus {
 public:
  explicit CPrtcUniBusBroCast(CJadrIOBase* link = nullptr);
  ~CPrtcUniBusBroCast() override;

  // 0x00, 0x68, data bytes 0 and 1, CRC (6 bytes); returns 0 (no reply).
  int BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) override;

  BYTE GetWriteFuncCode() override { return kBusBroadcast; }
};
