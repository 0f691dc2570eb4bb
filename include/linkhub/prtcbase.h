// CPrtcBase: the frame builder and reply checker interface of the wire
// protocols, with the frames every drive family shares (nameplate read and
// operator-panel clock) and the CRC-16/MODBUS checksum.
//
// Builders write a frame into `out` (data and length) and return the number
// of reply bytes to wait for: 0 when no reply is awaited (or the caller knows
// its length), -1 when nothing was built. They never build a frame whose
// announced reply would not fit an _AppBuf.
// Reply checks take the reply as received (length = bytes read) and return 0
// or -1, leaving the reason as the log's last error text or code. A reply
// length outside 0..kAppBufSize, or a byte count that points past the bytes
// received, is a failed check, never a read past the reply.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "linkhub/appbuf.h"

class CJadrIOBase;

// Log last-error codes left by the reply checks.
constexpr int kLastErrorTq170ErrorReply = 7808;  // the TQ170 drive answered with an error frame
constexpr int kLastErrorTq170BadCrc = 7810;      // a TQ170 oscilloscope reply failed its CRC
constexpr int kLastErrorServoErrorReply = 7811;  // the servo drive answered with its error frame

// Function code of the nameplate (electronic tag) read.
constexpr BYTE kElecTagFunction = 0x45;

// Length of a Modbus exception reply: station, function | 0x80, code, CRC.
constexpr int kModbusErrorReplyLen = 5;

class CPrtcBase {
 public:
  explicit CPrtcBase(CJadrIOBase* link = nullptr);
  virtual ~CPrtcBase();
  CPrtcBase(const CPrtcBase&) = delete;
  CPrtcBase& operator=(const CPrtcBase&) = delete;

  virtual int BuildReadCmmd(const _RegCmd& cmd, _AppBuf& out);
  virtual int BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out);
  virtual int ParseReadEcho(const _AppBuf& reply, _EchoData& out);
  virtual int ParseWriteEcho(const _AppBuf& reply, _EchoData& out);
  // -1 when the reply is an error reply (reason left in the log), else 0.
  virtual int ParseErrorEcho(const _AppBuf& reply);
  // -1 when the reply is an error reply to a multi-command frame, else 0.
  virtual int ParseMultiCmmdErrorEcho(const _AppBuf& reply);
  virtual int BuildReadDataCmmd(_AppBuf& out, int station, int frameNumber, int block);
  // Nameplate read of `count` registers: station, 0x45, 0x0010, count.
  virtual int BuildElecTagCmmd(_AppBuf& out, int station, int count);
  // The operator panel's clock frame from a local time.
  virtual int BuildTimeSyncCmmd(_AppBuf& out, const QDateTime& localTime);
  virtual int BuildMultiReadCmmd(const std::vector<_RegCmd>& cmds, _AppBuf& out);
  virtual int BuildMultiWriteCmmd(const std::vector<_RegCmd>& cmds, _AppBuf& out);
  // CRC-16/MODBUS of the first `len` bytes.
  virtual WORD CalcCRC(const BYTE* data, int len);
  // Whether `reply` (as received, of any length) can be the answer to
  // `request` (the frame this protocol built and sent): the protocols compare
  // what their replies carry of the request (station, function code or its
  // error form, byte count, echoed address and value), so that a late,
  // duplicated or foreign reply is never taken for this request's answer.
  // The base, whose frames carry nothing to compare, takes any reply.
  virtual bool MatchReply(const _AppBuf& request, const _AppBuf& reply);

  // The link the protocol may read from (the servo error check completes a
  // short error reply from it); not owned, null when none.
  void SetLinker(CJadrIOBase* link) { m_pLinker = link; }
  CJadrIOBase* GetLinker() const { return m_pLinker; }
  int GetErrorEchoLen() const { return m_nErrorEchoLen; }
  // The code a drive gives in its error reply (a Modbus exception's code),
  // -1 when the reply carries none.
  virtual int ErrorEchoCode(const _AppBuf& reply) const;

  // True when the reply's length is usable (2..kAppBufSize) and its last two
  // bytes are the CRC-16/MODBUS of the bytes before them, low byte first.
  static bool HasValidCrc(const _AppBuf& reply);
  // Writes the CRC of the first `len` bytes at len (low) and len + 1 (high)
  // and sets out.length to len + 2.
  static void AppendCrc(_AppBuf& out, int len);
  // True when 0 <= reply.length <= kAppBufSize.
  static bool HasUsableLength(const _AppBuf& reply);

 protected:
  // Sets the log's last error to `text` and returns -1.
  static int FailWith(const QString& text);

  CJadrIOBase* m_pLinker = nullptr;
  int m_nErrorEchoLen = kModbusErrorReplyLen;
};
