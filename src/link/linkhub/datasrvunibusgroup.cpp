// CDataSrvUnibus: the multi-command group requests (function 0x43), which
// read or write up to kMaxSafeGroupCodes codes of one module in one exchange
// and answer every code on its own.
#include <algorithm>
#include <chrono>
#include <mutex>

#include "linkhub/datasrvunibus.h"
#include "linkhub/prtcunibus.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadriobase.h"

namespace {

CLog* Log() { return CLog::Instance(); }

constexpr int kMultiReplyHead = 3;  // station, 0x43, number of codes
constexpr int kMultiReplyMin = kMultiReplyHead + 2;
constexpr int kCrcLen = 2;
// Sub-replies: kind, address (high first), then by kind.
constexpr BYTE kSubRead = 0x03;
constexpr BYTE kSubWrite = 0x06;
constexpr BYTE kSubReadError = 0x83;
constexpr BYTE kSubWriteError = 0x86;
constexpr int kSubAddressEnd = 3;  // kind and address
constexpr int kSubRead16Len = 6;   // kind, address, byte count, 2 bytes
constexpr int kSubRead32Len = 8;   // kind, address, byte count, 4 bytes
constexpr int kSubWriteLen = 3;
constexpr int kSubErrorLen = 4;  // kind, address, error code
constexpr int kSubRead32Bytes = 4;

// Reads `count` more bytes of a reply into `reply` before `deadline`; false
// when they did not all come (what came is kept).
bool ReadMore(CJadrIOBase& link, _AppBuf& reply, int count, std::chrono::steady_clock::time_point deadline) {
  if (reply.length + count > kAppBufSize) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const int got =
      link.ReadBuf(reply.data + reply.length, count, static_cast<unsigned>(std::max<long long>(0, left.count())));
  if (got > 0) reply.length += got;
  return got == count;
}

// Reads one multi-command reply sub-reply by sub-reply: its length follows
// its content (an error sub-reply is shorter than a value and longer than a
// write's acknowledgement), so reading the length the request announced
// would cut a reply with a refused write short and wait out the time-out on
// one with a refused read. The refusal {station, 0xC3, code, CRC} is read
// whole too. reply.length is -1 when no byte came.
void ReadMultiReply(CJadrIOBase& link, int codes, unsigned timeoutMs, _AppBuf& reply) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  reply.length = 0;
  if (!ReadMore(link, reply, kMultiReplyHead, deadline)) {
    if (reply.length == 0) reply.length = -1;
    return;
  }
  if (reply.data[1] == kBusMultiCommand) {
    const int n = std::min<int>(reply.data[2], codes);
    for (int i = 0; i < n; ++i) {
      const int at = reply.length;
      if (!ReadMore(link, reply, 1, deadline)) return;
      switch (reply.data[at]) {
        case kSubRead:
          if (!ReadMore(link, reply, kSubAddressEnd, deadline)) return;
          // The byte count is the module's: more than a 32-bit value is no sub-reply.
          if (reply.data[at + 3] > kSubRead32Bytes) return;
          if (!ReadMore(link, reply, reply.data[at + 3], deadline)) return;
          break;
        case kSubWrite:
          if (!ReadMore(link, reply, kSubWriteLen - 1, deadline)) return;
          break;
        case kSubReadError:
        case kSubWriteError:
          if (!ReadMore(link, reply, kSubErrorLen - 1, deadline)) return;
          break;
        default: return;  // the check names it
      }
    }
  }
  ReadMore(link, reply, kCrcLen, deadline);
}

}  // namespace

int CDataSrvUnibus::ReadModuleSpecSafeFunCode(int module, std::vector<CFunCode*> codes, int* results,
                                              unsigned timeoutMs) {
  return RunMultiCommand(module, codes, results, timeoutMs, false);
}

int CDataSrvUnibus::WriteModuleSpecSafeFunCode(int module, std::vector<CFunCode*> codes, int* results,
                                               unsigned timeoutMs) {
  return RunMultiCommand(module, codes, results, timeoutMs, true);
}

int CDataSrvUnibus::RunMultiCommand(int module, const std::vector<CFunCode*>& codes, int* results, unsigned timeoutMs,
                                    bool write) {
  if (codes.empty()) return kSrvOk;
  if (codes.size() > static_cast<std::size_t>(kMaxSafeGroupCodes)) {
    Log()->Debug(write ? "CDataSrvUnibus::ReadModuleSpecSafeFunCode() 组写功能码个数超过上限%d，组读失败!"
                       : "CDataSrvUnibus::ReadModuleSpecSafeFunCode() 组读功能码个数超过上限%d，组读失败!",
                 kMaxSafeGroupCodes);
    return kSrvOffline;
  }
  CJadrIOBase* link = Link();
  const int busId = GetModuleBusAddr(module);
  if (!results || !link || busId < 0) return kSrvOffline;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (!codes[i]) return kSrvOffline;
    results[i] = kSrvOffline;  // until the module answered for the code
  }

  std::vector<_RegCmd> cmds(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    _RegCmd& c = cmds[i];
    c.station = static_cast<BYTE>(busId);
    c.address = static_cast<WORD>(codes[i]->regAddr);
    c.count = static_cast<WORD>(codes[i]->width == 32 ? 2 : 1);
    if (write) {
      const unsigned v = codes[i]->GetAmendValue();
      int at = 0;
      for (int shift = 8 * (2 * c.count - 1); shift >= 0; shift -= 8) c.data[at++] = static_cast<BYTE>(v >> shift);
      c.dataLength = at;
    }
  }

  std::unique_lock<CJadrMutex> lock(*link->GetLinkMutex());
  ClearLineBeforeRequest(*link);
  _AppBuf frame;
  const int expected = write ? m_pUniBus->BuildMultiWriteCmmd(cmds, frame) : m_pUniBus->BuildMultiReadCmmd(cmds, frame);
  if (expected < 0 || link->WriteBuf(frame.data, frame.length) < frame.length) return kSrvNoReply;
  _AppBuf reply;
  ReadMultiReply(*link, static_cast<int>(codes.size()), timeoutMs, reply);
  if (reply.length == -1) {
    Log()->Error(write ? "模块%d使用0x43命令,组写返回帧超时\n" : "模块%d使用0x43命令,组读返回帧超时\n", module);
    return kSrvNoReply;
  }
  if (m_pUniBus->ParseMultiCmmdErrorEcho(reply) == -1) {
    Log()->Error(write ? "模块%d使用0x43命令,组写返回错误帧\n" : "模块%d使用0x43命令,组读返回错误帧\n", module);
    return kSrvBadReply;
  }
  return ParseMultiSafeEcho(module, codes, results, reply) == 0 ? kSrvOk : kSrvBadReply;
}

int CDataSrvUnibus::ParseMultiSafeEcho(int module, const std::vector<CFunCode*>& codes, int* results,
                                       const _AppBuf& reply) {
  const int busId = GetModuleBusAddr(module);
  const int n = static_cast<int>(codes.size());
  if (reply.length < kMultiReplyMin || reply.length > kAppBufSize || !results) {
    Log()->Debug("CDataSrvUnibus::ParseMultiSafeEcho() 返回帧长度[%d],长度异常!", reply.length);
    return -1;
  }
  const BYTE* d = reply.data;
  if (d[0] != busId) {
    Log()->Debug("CDataSrvUnibus::ParseMultiSafeEcho() 返回帧站号[%d],正常应为[%d],不对应!", d[0], busId);
    return -1;
  }
  if (d[1] != kBusMultiCommand) {
    Log()->Debug("CDataSrvUnibus::ParseMultiSafeEcho() 返回命令码[%d],正常应为[%d],不对应!", d[1], kBusMultiCommand);
    return -1;
  }
  if (d[2] != n) {
    Log()->Debug("CDataSrvUnibus::ParseMultiSafeEcho() 返回命令个数[%d],正常应为[%d],不对应!", d[2], n);
    return -1;
  }
  if (!CPrtcBase::HasValidCrc(reply)) {
    Log()->Debug("0x43命令校验和错误\n");
    return -1;
  }
  // Every sub-reply must end before the CRC.
  const int end = reply.length - kCrcLen;
  const auto fits = [&](int at, int len) {
    if (at + len <= end) return true;
    Log()->Debug("CDataSrvUnibus::ParseMultiSafeEcho() 返回帧长度[%d],长度异常!", reply.length);
    return false;
  };
  // The whole reply is checked before any code or result changes.
  struct Taken {
    bool hasValue = false;
    unsigned value = 0;
    int result = 0;
  };
  std::vector<Taken> taken(static_cast<std::size_t>(n));
  int at = kMultiReplyHead;
  for (int i = 0; i < n; ++i) {
    if (!fits(at, kSubAddressEnd)) return -1;
    const CFunCode* code = codes[static_cast<std::size_t>(i)];
    Taken& t = taken[static_cast<std::size_t>(i)];
    const int address = (d[at + 1] << 8) | d[at + 2];
    const int want = static_cast<int>(code->regAddr & 0xFFFF);
    if (address != want) {
      Log()->Debug("CDataSrvUnibus::ParseMultiSafeEcho() 返回帧功能码地址[%d]-[%d], 正常应该为[%d]-[%d], 地址异常!",
                   d[at + 1], d[at + 2], (want >> 8) & 0xFF, want & 0xFF);
      return -1;
    }
    switch (d[at]) {
      case kSubRead: {
        if (!fits(at, kSubAddressEnd + 1)) return -1;
        const bool wide = d[at + 3] == kSubRead32Bytes;
        const int len = wide ? kSubRead32Len : kSubRead16Len;
        if (!fits(at, len)) return -1;
        const BYTE* v = d + at + 4;
        t.hasValue = true;
        t.value = wide ? (static_cast<unsigned>(v[0]) << 24) | (static_cast<unsigned>(v[1]) << 16) |
                             (static_cast<unsigned>(v[2]) << 8) | v[3]
                       : (static_cast<unsigned>(v[0]) << 8) | v[1];
        at += len;
        break;
      }
      case kSubWrite: at += kSubWriteLen; break;
      case kSubReadError:
      case kSubWriteError:
        if (!fits(at, kSubErrorLen)) return -1;
        t.result = d[at + 3];
        at += kSubErrorLen;
        break;
      default: Log()->Debug("CDataSrvUnibus::ParseMultiSafeEcho() 子帧[%d]命令码[%d], 异常帧!", i, d[at]); return -1;
    }
  }
  for (int i = 0; i < n; ++i) {
    const Taken& t = taken[static_cast<std::size_t>(i)];
    if (t.hasValue) codes[static_cast<std::size_t>(i)]->SetCurValue(t.value);
    results[i] = t.result;
  }
  return 0;
}
