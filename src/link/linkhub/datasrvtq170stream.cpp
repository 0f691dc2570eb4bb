// CDataSrvTQ170Osc: the oscilloscope threads. The receive thread sorts the
// link's bytes into whole data frames; the parse thread fills lost frames,
// splits each frame into its channels and hands it to the observers.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "linkhub/datasrvtq170osc.h"
#include "log/log.h"
#include "portlayer/jadriobase.h"
#include "textbank/lanservices.h"

namespace {

CLog* Log() { return CLog::Instance(); }

// What the receive thread finds after the drive's station byte.
constexpr BYTE kReadReply = 0x03;  // station, 0x03, address, byte count (byte 4), data, CRC
constexpr BYTE kWriteReply = 0x06;
constexpr BYTE kWriteManyReply = 0x07;
constexpr int kEchoBytes = 8;  // a command echo or a write reply
constexpr int kReadReplyHead = 5;
constexpr int kReadReplyByteCountAt = 4;
constexpr int kReadReplyExtra = 7;  // head and CRC around the data bytes
// The longest reply the receive thread drops at once.
constexpr int kMostDropped = 255 + kReadReplyExtra;

// One 16-bit sample of a data frame, little-endian.
std::int32_t WordAt(const BYTE* frame, int word) {
  const BYTE* p = frame + kTq170FrameDataAt + 2 * word;
  return static_cast<std::int32_t>(p[0] | (p[1] << 8));
}

bool HasFrameMark(const BYTE* p) { return p[0] == kTq170FrameMark[0] && p[1] == kTq170FrameMark[1]; }

}  // namespace

// ---- the threads -----------------------------------------------------------------------------

bool CDataSrvTQ170Osc::StartOscThreads() {
  m_bAnalysis.store(false);
  m_OscBuf.Reset();
  Log()->Debug("启动示波器接收数据线程\n");
  const bool receiving = m_RecvThread.Start([this] { ReceiveMain(); });
  Log()->Debug("启动示波器解析数据线程\n");
  const bool parsing = m_OscParseThread.Start([this] { ParseMain(); });
  if (receiving && parsing) return true;
  // Either alone would take no data anywhere: the caller stops the sampling,
  // which ends the one that runs.
  Log()->SetLastError(LanText(55745));
  return false;
}

void CDataSrvTQ170Osc::StopOscThreads() {
  CDataSrvServoNew::StopOscThreads();  // the analyses' threads
  if (OscThreadsRunning()) {
    Log()->Debug("WaitForMultipleObjects 停止示波器服务\n");
    WakeOscWaiters();
  }
  // Runs that ended on their own are reaped too.
  if (!m_RecvThread.Join(kOscThreadJoinMs)) Log()->Debug("示波器接收线程未及时退出,已等待其退出\n");
  if (!m_OscParseThread.Join(kOscThreadJoinMs)) Log()->Debug("示波器解析线程未及时退出,已等待其退出\n");
  m_OscBuf.Reset();
}

bool CDataSrvTQ170Osc::OscThreadsRunning() const { return m_RecvThread.IsRunning() || m_OscParseThread.IsRunning(); }

void CDataSrvTQ170Osc::WakeOscWaiters() {
  CDataSrvServoNew::WakeOscWaiters();
  m_OscBuf.NotifyWaiters();
}

// ---- the receive thread ------------------------------------------------------------------------

void CDataSrvTQ170Osc::DropLinkBytes(CJadrIOBase& link, int count, unsigned waitMs) {
  BYTE dropped[kMostDropped];
  count = std::clamp(count, 1, kMostDropped);
  link.WaitBufCount(count, waitMs, OscStopFlag());
  const int have = std::min(link.GetBufLenth(), count);
  if (have <= 0 || link.ReadBuf(dropped, have, 0) <= 0) OscSleep(kReceivePollMs);  // never spin on a dead link
}

void CDataSrvTQ170Osc::ReceiveMain() {
  CJadrIOBase* link = Link();
  if (!link) return;
  BYTE head[kReadReplyHead];
  BYTE frame[kTq170FrameBytes];
  while (GetOscRunnigState()) {
    if (!link->WaitBufCount(2, kReceivePollMs, OscStopFlag())) continue;
    link->PeekBuf(head, 2);
    if (HasFrameMark(head)) {
      // A data frame: taken whole once all of it is in.
      if (!link->WaitBufCount(kTq170FrameBytes, kFrameReadMs, OscStopFlag())) continue;
      if (link->ReadBuf(frame, kTq170FrameBytes, 0) != kTq170FrameBytes) {
        OscSleep(kReceivePollMs);
        continue;
      }
      StoreWholeFrame(m_OscBuf, frame, kTq170FrameBytes);
      continue;
    }
    if (head[0] != m_byOscStation) {
      DropLinkBytes(*link, 1, kDropReadMs);
      continue;
    }
    switch (head[1]) {
      case kTq170FnStart:
      case kTq170FnStop:
        // A command's echo: dropped whole once it is in.
        if (link->WaitBufCount(kEchoBytes, kReceivePollMs, OscStopFlag())) DropLinkBytes(*link, kEchoBytes, 0);
        break;
      case kReadReply:
        if (!link->WaitBufCount(kReadReplyHead, kDropReadMs, OscStopFlag())) break;
        link->PeekBuf(head, kReadReplyHead);
        DropLinkBytes(*link, head[kReadReplyByteCountAt] + kReadReplyExtra, kDropReadMs);
        break;
      case kWriteReply:
      case kWriteManyReply: DropLinkBytes(*link, kEchoBytes, kDropReadMs); break;
      default: DropLinkBytes(*link, 1, kDropReadMs); break;
    }
  }
}

// ---- the parse thread --------------------------------------------------------------------------

void CDataSrvTQ170Osc::ParseMain() {
  // The stop commands of an abort wait for the link only while it is free.
  CLinkWaitCancel cancel(OscStopFlag());
  TQ170_PARSE_STATE state;
  GetChannelEnables(state.channels);
  state.buffer = &m_OscBuf;
  // The first frame sets the count; it may be long in coming (a stop ends the wait).
  while (!m_OscBuf.WaitForCount(kTq170FrameBytes, CRingBuffer::Clock::now() + std::chrono::milliseconds(kFramePollMs),
                                OscStopFlag())) {
    if (!GetOscRunnigState()) return;
  }
  BYTE head[kTq170FrameNumberAt + 1];
  m_OscBuf.Peek(sizeof head, head);
  state.expected = head[kTq170FrameNumberAt];
  while (GetOscRunnigState()) {
    if (ParseOscFrames(state, &m_OscData) != 0) return;
    NotifyOscData(&m_OscData);
    ClearOscData(&m_OscData);
  }
}

int CDataSrvTQ170Osc::AbortSampling(OSC_DATA* record) {
  SetOscRunning(false);
  record->bAbort = true;
  NotifyOscData(record);
  ClearOscData(record);
  return -1;
}

int CDataSrvTQ170Osc::ParseOscFrames(TQ170_PARSE_STATE& state, OSC_DATA* record) {
  if (!state.buffer || !record) return -1;
  CRingBuffer& buffer = *state.buffer;
  const auto deadline = CRingBuffer::Clock::now() + std::chrono::milliseconds(m_Timings.streamIdleLimitMs);
  while (buffer.DataCount() < kTq170FrameBytes) {
    if (!GetOscRunnigState()) return -1;  // stopped from outside
    if (CRingBuffer::Clock::now() >= deadline) {
      Log()->Debug("等待IO数据超时,退出\n");
      return AbortSampling(record);
    }
    if (!buffer.WaitForCount(kTq170FrameBytes,
                             std::min(deadline, CRingBuffer::Clock::now() + std::chrono::milliseconds(kFramePollMs)),
                             OscStopFlag())) {
      Log()->Debug("等待IO数据\n");
    }
  }
  record->bAbort = false;
  BYTE frame[kTq170FrameBytes];
  buffer.Peek(kTq170FrameBytes, frame);
  if (!HasFrameMark(frame)) {
    // The buffer holds whole frames only: anything else is bad data.
    Log()->SetLastError(LanText(55751));
    Log()->Error("示波器数据帧头错误,解析线程退出\n");
    return AbortSampling(record);
  }
  const int number = frame[kTq170FrameNumberAt];
  const int expected = state.expected % kTq170FrameNumbers;
  if (expected < number) {
    // Frames are missing: the one that came stands in for each of them.
    Log()->Info("补帧,帧号=%d\n", expected);
    Log()->Dump(frame, kTq170FrameBytes, "补帧:");
    state.expected = (expected + 1) % kTq170FrameNumbers;
  } else {
    buffer.Read(kTq170FrameBytes, frame);
    state.expected = (number + 1) % kTq170FrameNumbers;
    Log()->Dump(frame, kTq170FrameBytes, "应用缓冲剩余数据:%d字节;解析至第%d帧 :", buffer.DataCount(), number + 1);
  }
  record->wComplete = static_cast<WORD>(state.expected);
  record->nKind = OSC_KIND_STREAM;

  int enabled = 0;
  for (bool on : state.channels) enabled += on ? 1 : 0;
  const int samples = enabled > 0 ? kTq170FrameDataBytes / (2 * enabled) : 0;
  if (samples == 0) return 0;  // no channel: no samples
  int k = 0;
  for (int ch = 0; ch < kTq170Channels; ++ch) {
    if (!state.channels[ch]) continue;
    std::vector<std::int32_t>& out = record->channels[static_cast<BYTE>(ch + 1)];
    out.resize(static_cast<std::size_t>(samples));
    for (int j = 0; j < samples; ++j) out[static_cast<std::size_t>(j)] = WordAt(frame, j * enabled + k);
    ++k;
  }
  return 0;
}
