/*
 * Decodes the bus's own request frames and answers them through the station they belong to.
 * RequestLength works out the full frame length from the bytes received so far: 0 means more bytes
 * are needed, -1 that the frame cannot be one of these. Handle then reads fields at fixed offsets,
 * so a complete frame is its precondition; the clock handler alone checks the length again.
 * Replies are returned without a CRC, and an empty one means silence. What a request changes is
 * kept in the station or the register model, not in the handlers.
 */
#include "drivesim/bushandlers.h"

#include <QDate>
#include <QTime>

#include "drivesim/busstation.h"
#include "portlayer/crc16.h"

namespace drivesim {
namespace {

constexpr int kFixedRequestLen = 8;      // station, function, 2 + 2 bytes, CRC
constexpr int kBroadcastRequestLen = 6;  // station 0, 0x68, 2 data bytes, CRC
constexpr int kCrcLen = 2;
constexpr int kMaxNameplateRegisters = 125;

// Multi-command entries and their check.
constexpr BYTE kEntryRead = 0x03;
constexpr BYTE kEntryWrite = 0x06;
constexpr BYTE kEntryReadError = 0x83;
constexpr BYTE kEntryWriteError = 0x86;
constexpr int kEntryReadLen = 3;    // 0x03, address
constexpr int kEntryWriteLen = 6;   // 0x06, address, byte count, 2 data bytes
constexpr int kMultiHeaderLen = 3;  // station, 0x43, n
// The check spans the first 6 bytes however many entries follow. A single read entry is covered
// whole (3 + 3 bytes); of a first write entry only the kind and address are.
constexpr int kMultiCrcCovers = 6;

// The clock frame: header of 7 bytes (station, function, register, count,
// byte count), then the byte count's bytes; its CRC covers the first 8 bytes.
constexpr int kClockHeaderLen = 7;
constexpr int kClockBytes = 14;
constexpr int kClockCrcCovers = 8;
constexpr int kClockEchoLen = 6;
constexpr int kCenturyYear = 2000;

// Words travel high byte first: 0x12 0x34 gives 0x1234.
WORD WordAt(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
void PutWord(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v >> 8));
  out.push_back(static_cast<BYTE>(v & 0xFF));
}
WORD Crc(const BYTE* data, int len) { return portlayer::Crc16Modbus(data, static_cast<std::size_t>(len)); }

}  // namespace

int CBroadcastHandler::RequestLength(const BYTE*, int) const { return kBroadcastRequestLen; }

std::vector<BYTE> CBroadcastHandler::Handle(const BYTE* request, int, CRegisterModel&) {
  station_.OnBroadcast(WordAt(request + 2));
  return {};  // nobody answers a broadcast
}

int CNameplateHandler::RequestLength(const BYTE*, int) const { return kFixedRequestLen; }

std::vector<BYTE> CNameplateHandler::Handle(const BYTE* request, int, CRegisterModel&) {
  const WORD first = WordAt(request + 2);
  const WORD count = WordAt(request + 4);
  if (first != kNameplateRegister) return ExceptionReply(request[0], request[1], kExceptionIllegalAddress);
  // The upper limit also keeps the reply's byte count in one byte: 2 x 125 = 250.
  if (count < 1 || count > kMaxNameplateRegisters) {
    return ExceptionReply(request[0], request[1], kExceptionIllegalValue);
  }
  std::vector<BYTE> reply = {request[0], request[1], static_cast<BYTE>(2 * count)};
  const std::vector<BYTE> bytes = station_.NameplateBytes(count);
  reply.insert(reply.end(), bytes.begin(), bytes.end());
  return reply;
}

int CDataBlockHandler::RequestLength(const BYTE*, int) const { return kFixedRequestLen; }

std::vector<BYTE> CDataBlockHandler::Handle(const BYTE* request, int, CRegisterModel&) {
  std::vector<BYTE> data;
  const BYTE error = station_.DataFrame(WordAt(request + 2), WordAt(request + 4), data);
  if (error != 0) return ExceptionReply(request[0], request[1], error);
  // The reply repeats the frame number from request bytes 4 and 5 ahead of the byte count, so the
  // reader can tell which frame it got.
  std::vector<BYTE> reply = {request[0], request[1], request[4], request[5], static_cast<BYTE>(data.size())};
  reply.insert(reply.end(), data.begin(), data.end());
  return reply;
}

// Entries differ in length, so the frame is walked entry by entry. A read followed by a write
// gives 3 + 3 + 6 + 2 = 14 bytes.
int CMultiCommandHandler::RequestLength(const BYTE* request, int have) const {
  if (have < kMultiHeaderLen) return 0;
  const int n = request[2];
  if (n == 0) return -1;
  int at = kMultiHeaderLen;
  for (int i = 0; i < n; ++i) {
    // Only the kind byte of an entry has to be in to step over it; the total may therefore be
    // known before the last entry has fully arrived.
    if (at >= have) return 0;
    if (request[at] == kEntryRead) {
      at += kEntryReadLen;
    } else if (request[at] == kEntryWrite) {
      at += kEntryWriteLen;
    } else {
      // An unknown kind has no known length, so the end of the frame cannot be found.
      return -1;
    }
  }
  return at + kCrcLen;
}

bool CMultiCommandHandler::CheckCrc(const BYTE* request, int length) const {
  if (length < kMultiCrcCovers + kCrcLen) return false;
  const WORD crc = Crc(request, kMultiCrcCovers);
  // The high byte comes first here, the reverse of AppendModbusCrc and of the clock frame.
  return request[length - 2] == HIBYTE(crc) && request[length - 1] == LOBYTE(crc);
}

std::vector<BYTE> CMultiCommandHandler::Handle(const BYTE* request, int, CRegisterModel& model) {
  if (!station_.MultiCommandSupported()) return {request[0], kMultiCommandRefused, kMultiCommandNotSupported};
  const int n = request[2];
  std::vector<BYTE> reply = {request[0], request[1], static_cast<BYTE>(n)};
  int at = kMultiHeaderLen;
  // Entries are carried out in order and answered one by one. A refused entry gets its own error
  // record and the rest still run, so earlier writes stay in force.
  for (int i = 0; i < n; ++i) {
    const BYTE kind = request[at];
    const WORD address = WordAt(request + at + 1);
    if (kind == kEntryRead) {
      // The position moves on before the checks, because the error path leaves through continue.
      at += kEntryReadLen;
      const int width = station_.CodeWidthAt(address);
      std::vector<WORD> values;
      // The entry names no count; the code's width gives it: 16 bits read one register, 32 bits
      // two. Width 0 means no code starts at this address.
      const BYTE ex = width == 0 ? kExceptionIllegalAddress : model.ReadRegisters(address, width / 16, values);
      if (ex != kExceptionNone) {
        reply.push_back(kEntryReadError);
        PutWord(reply, address);
        reply.push_back(ex);
        continue;
      }
      reply.push_back(kEntryRead);
      PutWord(reply, address);
      reply.push_back(static_cast<BYTE>(2 * values.size()));
      for (WORD v : values) PutWord(reply, v);
    } else {
      const BYTE byteCount = request[at + 3];
      const WORD value = WordAt(request + at + 4);
      at += kEntryWriteLen;
      // An entry carries two data bytes: more than one register cannot be
      // written with it and is refused as a bad value.
      const BYTE ex = byteCount != 2 ? kExceptionIllegalValue : model.WriteRegisters(address, {value});
      if (ex != kExceptionNone) {
        reply.push_back(kEntryWriteError);
        PutWord(reply, address);
        reply.push_back(ex);
        continue;
      }
      reply.push_back(kEntryWrite);
      PutWord(reply, address);
    }
  }
  return reply;
}

int CClockHandler::RequestLength(const BYTE* request, int have) const {
  if (have < kClockHeaderLen) return 0;
  // With 14 data bytes the whole frame is 7 + 14 + 2 = 23 bytes.
  return kClockHeaderLen + request[6] + kCrcLen;
}

bool CClockHandler::CheckCrc(const BYTE* request, int length) const {
  if (length < kClockCrcCovers + kCrcLen) return false;
  const WORD crc = Crc(request, kClockCrcCovers);
  return request[length - 2] == LOBYTE(crc) && request[length - 1] == HIBYTE(crc);
}

std::vector<BYTE> CClockHandler::Handle(const BYTE* request, int length, CRegisterModel&) {
  // This must precede the date fields, which reach up to the last of the 14 data bytes.
  if (request[6] != kClockBytes || length != kClockHeaderLen + kClockBytes + kCrcLen) {
    return ExceptionReply(request[0], request[1], kExceptionIllegalValue);
  }
  const BYTE* d = request + kClockHeaderLen;  // 0x14, yy, then six words
  const int year = kCenturyYear + d[1];
  // The word at d + 4 is skipped. Year byte 24 gives 2024; impossible dates such as 30 February
  // fail isValid below and leave the station's clock unchanged.
  const QDate date(year, WordAt(d + 2), WordAt(d + 6));
  const QTime time(WordAt(d + 8), WordAt(d + 10), WordAt(d + 12));
  if (!date.isValid() || !time.isValid()) return ExceptionReply(request[0], request[1], kExceptionIllegalValue);
  station_.OnClock(QDateTime(date, time));
  return std::vector<BYTE>(request, request + kClockEchoLen);
}

}  // namespace drivesim
