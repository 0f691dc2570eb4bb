// CJadrCom: the serial link (IO type 1), the link of most drives.
//
// "COMn" is opened through CSerialPortMap as a raw terminal, exclusively
// (TIOCEXCL and an advisory lock, so a second link on the same port fails),
// with the baud and byte size given and always no parity and two stop bits
// (the parity and stop-bit arguments are only stored). Both directions are
// flushed, the port is bound to the I/O server and one read is kept posted;
// received bytes go to the application ring.
//
// Log lines: "打开串口com%d,波特率%d 成功" / "串口com%d打开错误,波特率%d,错误码:%d"
// (errno), "串口配置发生错误", "串口绑定完成端口失败!", "串口PostFisrtAsynBuf失败!",
// "关闭串口com%d,波特率%d 成功|失败"; byte dumps "Com%d IO_Write  (Len=%3d Byte): "
// and "Com%d IO_Read   (Len=%3d Byte): ".
#pragma once

#include "portlayer/jadrtcpsrvcli.h"
#include "portlayer/linktimings.h"

class CJadrCom : public CJadrTcpSrvCli {
 public:
  // A successful close waits timings.closeSettleMs before it returns.
  explicit CJadrCom(const LinkTimings& timings = LinkTimings());
  ~CJadrCom() override;

  // 0 at once when the link is open (it keeps the values it was opened with);
  // else stores the five values and opens: 0 when open and reading, -1 on
  // any failure.
  int OpenCom(int port, int baud, int byteSize, int parity, int stopBits) override;
  // True at once when closed; else flushes and closes the port.
  bool CloseInt() override;

  bool PostAsynReadBuf() override;
  bool PostAsynWriteBuf(const BYTE* buf, int len) override;
  // n > 0: the bytes go to the application ring (and back in echo mode);
  // n = 0: logs "串口读数据总超时到了,再抛异步读操作". Then the next read is posted.
  void OnReadComplete() override;
  // A read of 0 bytes with the line hung up fails (the device is gone).
  IoResult CompleteRead(std::uint32_t events) override;

  int GetPort() const { return m_nPort; }
  int GetBaud() const { return m_nBaud; }

 protected:
  int m_nPort = 0;  // n of COMn
  int m_nBaud = 0;
  int m_nByteSize = 0;
  int m_nParity = 0;
  int m_nStopBits = 0;
  const LinkTimings m_Timings;

 private:
  bool ConfigureLine(int fd) const;
};
