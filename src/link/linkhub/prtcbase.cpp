/*
 * Supplies the defaults and the shared byte handling for protocol classes derived from CPrtcBase.
 * The protocol-specific build and parse methods are stubs that a subclass overrides, while the
 * nameplate read and the clock frame are built here in full. Those two builders fill an _AppBuf
 * and return the length of the reply to expect. AppendCrc closes a frame and HasValidCrc checks
 * one, both with the CRC low byte first.
 */
#include "linkhub/prtcbase.h"

#include "log/log.h"
#include "portlayer/crc16.h"

namespace {

// Operator-panel clock frame: station 0xF7, function 0x46, start register
// 0x0080, 7 registers, 14 data bytes; the first register is 0x14 followed by
// the two-digit year, so the panel reads century and year as "20" and "yy".
constexpr BYTE kClockStation = 0xF7;
constexpr BYTE kClockFunction = 0x46;
constexpr BYTE kClockHeader[] = {kClockStation, kClockFunction, 0x00, 0x80, 0x00, 0x07, 0x0E, 0x14};
// 8 header bytes, 1 year byte, 6 two-byte values and the CRC: 8 + 1 + 12 + 2 = 23.
constexpr int kClockFrameLen = 23;
constexpr int kClockCrcCovers = 8;  // the panel checks the CRC over the header only
constexpr int kClockReplyLen = 8;

// Nameplate (electronic tag) read: from register 0x0010.
constexpr WORD kElecTagRegister = 0x0010;

WORD Crc16(const BYTE* data, int len) {
  // Empty input gives the CRC's start value instead of reading through the pointer.
  return data && len > 0 ? portlayer::Crc16Modbus(data, static_cast<std::size_t>(len)) : portlayer::kCrc16ModbusInit;
}

void PutWordHighFirst(BYTE* at, int value) {
  at[0] = static_cast<BYTE>((value >> 8) & 0xFF);
  at[1] = static_cast<BYTE>(value & 0xFF);
}

}  // namespace

CPrtcBase::CPrtcBase(CJadrIOBase* link) : m_pLinker(link) {}
CPrtcBase::~CPrtcBase() = default;

int CPrtcBase::BuildReadCmmd(const _RegCmd&, _AppBuf&) { return -1; }
int CPrtcBase::BuildWriteCmmd(const _RegCmd&, _AppBuf&) { return -1; }
int CPrtcBase::ParseReadEcho(const _AppBuf&, _EchoData&) { return -1; }
int CPrtcBase::ParseWriteEcho(const _AppBuf&, _EchoData&) { return -1; }
int CPrtcBase::ParseErrorEcho(const _AppBuf&) { return -1; }
int CPrtcBase::ParseMultiCmmdErrorEcho(const _AppBuf&) { return -1; }
int CPrtcBase::BuildReadDataCmmd(_AppBuf&, int, int, int) { return 0; }
int CPrtcBase::BuildMultiReadCmmd(const std::vector<_RegCmd>&, _AppBuf&) { return -1; }
int CPrtcBase::BuildMultiWriteCmmd(const std::vector<_RegCmd>&, _AppBuf&) { return -1; }

WORD CPrtcBase::CalcCRC(const BYTE* data, int len) { return Crc16(data, len); }

int CPrtcBase::BuildElecTagCmmd(_AppBuf& out, int station, int count) {
  // Two bytes per register plus station, function, byte count and CRC: 10 registers give 25. The
  // check below runs before the buffer is touched.
  const int replyLen = 2 * count + 5;
  if (count < 0 || replyLen > kAppBufSize) return -1;
  out.data[0] = static_cast<BYTE>(station);
  out.data[1] = kElecTagFunction;
  PutWordHighFirst(out.data + 2, kElecTagRegister);
  PutWordHighFirst(out.data + 4, count);
  AppendCrc(out, 6);
  return replyLen;
}

int CPrtcBase::BuildTimeSyncCmmd(_AppBuf& out, const QDateTime& localTime) {
  const QDate d = localTime.date();
  const QTime t = localTime.time();
  int at = 0;
  for (BYTE b : kClockHeader) out.data[at++] = b;
  // Completes the first register, whose high byte is the header's closing 0x14; 2031 gives 31.
  // Only years 2000 to 2255 fit this byte.
  out.data[at++] = static_cast<BYTE>(d.year() - 2000);
  const int dayOfWeek = d.dayOfWeek() % 7;  // Qt: 1 Monday .. 7 Sunday; the panel: 0 Sunday
  for (int v : {d.month(), dayOfWeek, d.day(), t.hour(), t.minute(), t.second()}) {
    PutWordHighFirst(out.data + at, v);
    at += 2;
  }
  // AppendCrc does not fit here: it covers every byte before the CRC, while this one stops after
  // the header yet sits at the frame's end.
  const WORD crc = CalcCRC(out.data, kClockCrcCovers);
  out.data[at++] = LOBYTE(crc);
  out.data[at++] = HIBYTE(crc);
  out.length = kClockFrameLen;
  return kClockReplyLen;
}

// Accepts any reply; a protocol that can tell a foreign reply from its own has to override this.
bool CPrtcBase::MatchReply(const _AppBuf&, const _AppBuf&) { return true; }

bool CPrtcBase::HasUsableLength(const _AppBuf& reply) { return reply.length >= 0 && reply.length <= kAppBufSize; }

bool CPrtcBase::HasValidCrc(const _AppBuf& reply) {
  // Checked first because the CRC is read from the last two bytes, which must exist and lie inside
  // the buffer.
  if (reply.length < 2 || reply.length > kAppBufSize) return false;
  const WORD crc = Crc16(reply.data, reply.length - 2);
  return reply.data[reply.length - 2] == LOBYTE(crc) && reply.data[reply.length - 1] == HIBYTE(crc);
}

// len counts the bytes already in place, and the buffer needs room for two more; 6 gives a frame
// of 8.
void CPrtcBase::AppendCrc(_AppBuf& out, int len) {
  const WORD crc = Crc16(out.data, len);
  out.data[len] = LOBYTE(crc);
  out.data[len + 1] = HIBYTE(crc);
  out.length = len + 2;
}

int CPrtcBase::ErrorEchoCode(const _AppBuf& reply) const {
  // A Modbus exception sets the top bit of the function, so 0x83 answers 0x03 and byte 2 holds the
  // code.
  if (!HasUsableLength(reply) || reply.length < 3 || (reply.data[1] & 0x80) == 0)
    return -1;  // the function code's error form
  return reply.data[2];
}

int CPrtcBase::FailWith(const QString& text) {
  CLog::Instance()->SetLastError(text);
  return -1;
}
