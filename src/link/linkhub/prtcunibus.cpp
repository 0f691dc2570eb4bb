/*
 * Extends Modbus RTU with the bus's own frames: several register reads or writes packed into one
 * multi command, and requests for a data block. A multi command is built in steps: check the
 * sizes, write station, function and entry count, add one entry per command, then place the CRC.
 * The multi builders return the expected reply length, while the data block request returns 0.
 */
#include "linkhub/prtcunibus.h"

#include "log/log.h"
#include "textbank/lanservices.h"

namespace {

constexpr int kMultiCommandCrcCovers = 6;   // the bus checks the 0x43 frame's CRC over its first 6 bytes only
constexpr int kMultiReadEntryLen = 3;       // 0x03, address hi, address lo
constexpr int kMultiWriteEntryLen = 6;      // 0x06, address hi, address lo, byte count, 2 data bytes
constexpr int kMultiReplyOverhead = 5;      // station, 0x43, n, CRC
constexpr int kMultiReadReplyPerEntry = 4;  // 0x03, address hi, address lo, byte count
constexpr int kMultiWriteReplyPerEntry = 3;
constexpr int kMultiCommandErrorReplyLen = 5;
constexpr BYTE kMultiCommandNotSupported = 1;
constexpr int kMaxMultiCommands = 255;  // n is one byte

void PutMultiHeader(_AppBuf& out, const std::vector<_RegCmd>& cmds) {
  // One frame reaches one station, so the first command's station stands for the whole list, which
  // must not be empty.
  out.data[0] = cmds.front().station;
  out.data[1] = kBusMultiCommand;
  out.data[2] = static_cast<BYTE>(cmds.size());
}

}  // namespace

CPrtcUniBus::CPrtcUniBus(CJadrIOBase* link) : CPrtcModBusRTU(link) {}
CPrtcUniBus::~CPrtcUniBus() = default;

// Uses the multi-register form even for one register, where the base class would switch to the
// single-write function.
int CPrtcUniBus::BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) {
  return BuildMultiWriteFrame(cmd, GetMultiWriteFuncCode(), out);
}

int CPrtcUniBus::ParseMultiCmmdErrorEcho(const _AppBuf& reply) {
  // A normal reply has this much overhead plus at least one entry, 8 bytes for a single write, so
  // its length cannot be mistaken for a refusal.
  if (reply.length != kMultiCommandErrorReplyLen) return 0;
  CLog::Instance()->Debug("CPrtcUniBus::ParseMultiCmmdErrorEcho() 命令返回差错码：%d", reply.data[1]);
  if (reply.data[1] == kBusMultiCommandError && reply.data[2] == kMultiCommandNotSupported) {
    return FailWith(LanText(55740));
  }
  return 0;
}

// The block goes into the frame ahead of the frame number, the reverse of the parameter order;
// both are sent high byte first.
int CPrtcUniBus::BuildReadDataCmmd(_AppBuf& out, int station, int frameNumber, int block) {
  out.data[0] = static_cast<BYTE>(station);
  out.data[1] = kBusDataBlock;
  out.data[2] = static_cast<BYTE>((block >> 8) & 0xFF);
  out.data[3] = static_cast<BYTE>(block & 0xFF);
  out.data[4] = static_cast<BYTE>((frameNumber >> 8) & 0xFF);
  out.data[5] = static_cast<BYTE>(frameNumber & 0xFF);
  AppendCrc(out, 6);
  return 0;
}

void CPrtcUniBus::PlaceMultiCommandCrc(_AppBuf& out, int at) {
  // AppendCrc cannot stand in here: this CRC covers a fixed 6 bytes and goes out high byte first.
  // With one read those bytes are the header and the whole entry; later entries lie outside it.
  const WORD crc = CalcCRC(out.data, kMultiCommandCrcCovers);
  out.data[at] = HIBYTE(crc);
  out.data[at + 1] = LOBYTE(crc);
  out.length = at + 2;
}

int CPrtcUniBus::BuildMultiReadCmmd(const std::vector<_RegCmd>& cmds, _AppBuf& out) {
  if (cmds.empty() || cmds.size() > static_cast<std::size_t>(kMaxMultiCommands)) return -1;
  const int n = static_cast<int>(cmds.size());
  int replyLen = kMultiReadReplyPerEntry * n + kMultiReplyOverhead;
  // Any count other than 1 is reckoned as two registers. Reads with counts 1 and 2 give 4 * 2 + 5
  // + 2 + 4 = 19 bytes.
  for (const _RegCmd& c : cmds) replyLen += c.count == 1 ? 2 : 4;
  if (replyLen > kAppBufSize) return -1;

  PutMultiHeader(out, cmds);
  int at = 3;
  for (const _RegCmd& c : cmds) {
    out.data[at++] = kModbusReadHolding;
    out.data[at++] = HIBYTE(c.address);
    out.data[at++] = LOBYTE(c.address);
  }
  PlaceMultiCommandCrc(out, at);  // 3 + 3n bytes, so the frame is 3n + 5
  // The longest request, 255 entries, takes 3 + 765 + 2 = 770 bytes. As this is settled at compile
  // time, only the reply length needs a check at run time.
  static_assert(3 + kMultiReadEntryLen * kMaxMultiCommands + 2 <= kAppBufSize);
  return replyLen;
}

int CPrtcUniBus::BuildMultiWriteCmmd(const std::vector<_RegCmd>& cmds, _AppBuf& out) {
  if (cmds.empty()) return -1;
  const int n = static_cast<int>(cmds.size());
  const int replyLen = kMultiWriteReplyPerEntry * n + kMultiReplyOverhead;
  // A write entry takes 6 bytes in the request but 3 in the reply, so the request is what can
  // outgrow the buffer; 10 writes need 65 bytes.
  if (n > kMaxMultiCommands || 3 + kMultiWriteEntryLen * n + 2 > kAppBufSize) return -1;

  PutMultiHeader(out, cmds);
  int at = 3;
  for (const _RegCmd& c : cmds) {
    out.data[at++] = kModbusWriteSingle;
    out.data[at++] = HIBYTE(c.address);
    out.data[at++] = LOBYTE(c.address);
    out.data[at++] = static_cast<BYTE>(2 * c.count);
    out.data[at++] = c.data[0];  // one register's two bytes, also when the count says 2
    out.data[at++] = c.data[1];
  }
  PlaceMultiCommandCrc(out, at);
  return replyLen;
}
