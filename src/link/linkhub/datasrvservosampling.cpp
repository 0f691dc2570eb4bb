// CDataSrvServoNew: the sampling thread (a recorded block read back sector by
// sector, or the stream received frame by frame), the stream's parse thread,
// the mechanical-characteristic analyses and their interaction heartbeat.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "linkhub/datasrvservonew.h"
#include "linkhub/prtcbase.h"
#include "log/log.h"
#include "portlayer/jadriobase.h"
#include "textbank/lanservices.h"

// Sampling modes by their H3210 value.
const tagServoSampleMode kServoSampleModes[kServoSampleModeCount] = {
    {false, {2, 2, 2, 2}, 1024}, {false, {4, 0, 2, 2}, 1024}, {false, {4, 0, 4, 0}, 1024}, {false, {2, 0, 0, 0}, 4096},
    {false, {4, 0, 0, 0}, 2048}, {true, {2, 2, 2, 2}, 16},    {true, {4, 0, 2, 2}, 16},    {true, {4, 0, 4, 0}, 16},
    {true, {2, 0, 0, 0}, 64},    {true, {4, 0, 0, 0}, 32},
};

namespace {

CLog* Log() { return CLog::Instance(); }

void Pause(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Sector error codes that end a block at once, and the texts they leave.
struct SectorError {
  int code;
  int text;  // text number
};
constexpr SectorError kSectorErrors[] = {
    {kSectorErrorCrc, 55741},
    {kSectorErrorLength, 55742},
    {kSectorErrorNoSector, 55743},
    {kSectorErrorSampling, 55744},
};
constexpr int kSectorErrorCodeAt = 6;  // bytes 6 and 7, high byte first
constexpr int kSectorNumberAt = 3;     // a sector answer keeps the request's sector number here

// What came back for a sector request.
enum class SectorAnswer {
  Data,     // the sector's data: station, function, sector number and CRC agree
  Error,    // the drive's error answer for this sector
  Foreign,  // anything else: cut short, another request's, another station's, a bad CRC
};

// Judges an answer by length first, then station, function, sector number and CRC. An error answer
// must repeat the request's function code like a data answer does, so only its length tells the
// two apart.
SectorAnswer KindOfSectorAnswer(const _AppBuf& request, const BYTE* answer, int got) {
  if (got != kServoSectorAnswer && got != kServoSectorError) return SectorAnswer::Foreign;
  _AppBuf whole;
  // The length test above limits got to the two known sizes, so the bytes compared and the error
  // code read later by ReadBlockSectors were really received.
  std::memcpy(whole.data, answer, static_cast<std::size_t>(got));
  whole.length = got;
  if (answer[0] != request.data[0] || answer[1] != request.data[1] ||
      answer[kSectorNumberAt] != request.data[kSectorNumberAt] || !CPrtcBase::HasValidCrc(whole)) {
    return SectorAnswer::Foreign;
  }
  return got == kServoSectorAnswer ? SectorAnswer::Data : SectorAnswer::Error;
}
constexpr int kSectorRequestBytes = 6;  // before the CRC
constexpr BYTE kSectorLengthByte = 0x40;

// The stream frame's check sum: low byte at 135, high byte at 136.
constexpr int kStreamSumAt = 135;

// H2F28: the drive is ready for an analysis when bit 14 is set and bit 15 clear.
constexpr int kAnalysisReadyBit = 1 << 14;
constexpr int kAnalysisBusyBit = 1 << 15;
// H2F55: bits 0 and 1 = the data are ready, bit 2 = the data are bad.
constexpr int kAnalysisDataReady = 0x3;
constexpr int kAnalysisDataError = 0x4;
// The values H2F51 may read.
constexpr int kAnalysisRates[] = {4000, 5000, 6000, 8000, 10000, 12000, 16000};
// The sampling mode of every analysis, and its blocks.
constexpr int kAnalysisSampleMode = 3;
// Also the range of block numbers written to H3207: five blocks mean the values 0 to 4.
constexpr int kOpenLoopBlocks = 5;
constexpr int kNewCloseLoopBlocks = 2;
// H3221: the recorded block is ready (2), almost (1).
constexpr int kBlockReady = 2;
constexpr int kBlockAlmost = 1;

// Returns 0 for a code that is not in the table. ReadBlockSectors then counts the answer as an
// ordinary failure and asks for the sector again, instead of ending the block.
int SectorErrorText(int code) {
  for (const SectorError& e : kSectorErrors) {
    if (e.code == code) return e.text;
  }
  return 0;
}

// One little-endian sample of `width` bytes.
std::int32_t SampleAt(const BYTE* p, int width) {
  // Built from the highest byte down: the bytes 34 12 (hex) with width 2 give 0x1234. The value is
  // assembled unsigned, so a two-byte sample is widened with zeros: FF FF gives 65535.
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<std::int32_t>(v);
}

// The channels of `data` (all samples of channel 1, then of channel 2 ...),
// each starting at sample `rotate` and wrapping round.
void SplitChannels(const tagServoSampleMode& mode, const BYTE* data, int rotate, OSC_DATA& record) {
  // The channels lie one after the other, not interleaved. With widths 4, 0, 2, 2 and 1024
  // samples, channel 1 starts at byte 0, channel 3 at 4096 and channel 4 at 6144. The caller must
  // supply the sum of the widths times the sample count, and a rotate that is not negative.
  const int n = mode.samples;
  const BYTE* at = data;
  for (int ch = 0; ch < 4; ++ch) {
    const int w = mode.width[ch];
    // An unused channel takes no bytes and gets no entry in the record, so the keys that exist
    // tell which channels were sampled.
    if (w == 0) continue;
    std::vector<std::int32_t> samples(static_cast<std::size_t>(n));
    // With 1024 samples and rotate 974, sample 0 is taken from place 974, sample 49 from place
    // 1023 and sample 50 from place 0.
    for (int j = 0; j < n; ++j) samples[static_cast<std::size_t>(j)] = SampleAt(at + ((j + rotate) % n) * w, w);
    record.channels[static_cast<BYTE>(ch + 1)] = std::move(samples);
    at += n * w;
  }
}

}  // namespace

// ---- splitting -------------------------------------------------------------------------------

bool CDataSrvServoNew::SplitBlock(int mode, const BYTE* block, int triggerPosition, int triggerPoint,
                                  OSC_DATA& record) {
  // Refuses stream modes, because a recorded block is much longer than a frame: each of the modes
  // 0 to 4 needs 8192 bytes, for example 4 channels of 2 bytes times 1024 samples.
  if (!block || mode < 0 || mode >= kServoSampleModeCount || kServoSampleModes[mode].stream) return false;
  const tagServoSampleMode& m = kServoSampleModes[mode];
  const int n = m.samples;
  int offset = 0;
  // The difference tells which stored sample becomes the first one. Trigger point 50 with position
  // 100 gives -50, which wraps to 974 in a record of 1024 samples.
  if (triggerPosition != 0) {
    offset = triggerPoint - triggerPosition;
    if (offset <= 0) offset += n;
  }
  // Trigger point 3000 with position 100 gives 2900, which is 852 in a record of 1024. Without
  // this, the offset would not stay within one record length.
  if (offset >= n) offset %= n;  // a trigger point beyond the record
  if (offset < 1) {
    for (int w : m.width) {
      if (w > 0) Log()->Error("伺服单次采集计算出触发点为负!\n");
    }
    offset = 0;
  }
  SplitChannels(m, block, offset, record);
  return true;
}

// The counterpart of SplitBlock for modes 5 to 9. Each of them takes 128 data bytes per frame, and
// the samples keep their order because a stream has no trigger offset. The pointer must already
// stand behind the frame's head.
bool CDataSrvServoNew::SplitStreamFrame(int mode, const BYTE* data, OSC_DATA& record) {
  if (!data || mode < 0 || mode >= kServoSampleModeCount || !kServoSampleModes[mode].stream) return false;
  SplitChannels(kServoSampleModes[mode], data, 0, record);
  return true;
}

bool CDataSrvServoNew::StreamChecksumOk(const BYTE* frame) {
  // Sums bytes 0 to 134, head included. The sum is at most 135 times 255, or 34425, so it fits a
  // WORD without wrapping.
  WORD sum = 0;
  for (int i = 0; i < kStreamSumAt; ++i) sum = static_cast<WORD>(sum + frame[i]);
  return frame[kStreamSumAt] == LOBYTE(sum) && frame[kStreamSumAt + 1] == HIBYTE(sum);
}

// ---- the sampling thread -----------------------------------------------------------------------

bool CDataSrvServoNew::StartSamplingThread(SamplingKind kind) {
  return m_SampleThread.Start([this, kind] { SamplingMain(kind); });
}

void CDataSrvServoNew::SamplingMain(SamplingKind kind) {
  // Waits for the link end when sampling stops, so a stop can always join.
  CLinkWaitCancel cancel(OscStopFlag());
  // The open loop and new close loop analyses need several blocks. A close loop analysis arrives
  // as Single: StartAnalysis has set mode 3, which is not a stream, so it ends up in
  // BlockSampling.
  switch (kind) {
    case SamplingKind::OpenLoop: MultiBlockSampling(kOpenLoopBlocks); return;
    case SamplingKind::NewCloseLoop: MultiBlockSampling(kNewCloseLoopBlocks); return;
    case SamplingKind::Single: break;
  }
  const int mode = m_nSampleMode.load();
  // The mode is used as a table index below, so it is checked here first. A bad one ends the
  // sampling with an abort to the observers.
  if (mode < 0 || mode >= kServoSampleModeCount) {
    Log()->SetLastError(LanText(55746));
    NotifyAbort();
    SetOscRunning(false);
    return;
  }
  if (kServoSampleModes[mode].stream) StreamReception();
  else BlockSampling();
}

// Tells the observers that the sampling failed, then empties the shared record. Both the sampling
// thread and the parse thread use it, and the clearing must come after the notification, which
// hands out a pointer to that same record.
void CDataSrvServoNew::NotifyAbort() {
  m_OscData.bAbort = true;
  NotifyOscData(&m_OscData);
  ClearOscData(&m_OscData);
}

// Turns the result of a sampling into a log line and, for anything but kSrvOk, an abort to the
// observers. kSrvNoReply means that ReadBlockSectors used up its attempts.
void CDataSrvServoNew::ReportBlockResult(int result) {
  if (result == kSrvOk) {
    Log()->Info("单次采样完成!\n");
    return;
  }
  Log()->Info(result == kSrvNoReply ? "单次采样超时,断开!\n" : "单次采样异常!\n");
  NotifyAbort();
}

void CDataSrvServoNew::BlockSampling() {
  m_bBusy.store(true);
  m_OscData.nKind = OSC_KIND_BLOCK;
  Log()->Info("启动伺服单次采样!\n");
  if (WaitForBlock()) {
    // The drive has its analysis data ready at this point, so the analysis is switched off and its
    // heartbeat ended before the sectors are read.
    if (m_bAnalysis.load() && GetOscRunnigState()) EndAnalysisWrites();
    m_OscData.nBlock = 0;
    ReportBlockResult(ReadBlockSectors(0));
  } else if (GetOscRunnigState()) {
    // The drive failed (a stop from outside ends the sampling quietly).
    AbandonAnalysis();
    ReportBlockResult(kSrvOffline);
  }
  // The reverse of the start in StartAnalysis: running ends first and busy last, so there is no
  // moment in which the sampling counts as running but not as busy.
  SetOscRunning(false);
  m_bBusy.store(false);
}

// Waits once for the drive, then reads the given number of blocks one after the other. The first
// block that fails ends the loop, and its result is what gets reported.
void CDataSrvServoNew::MultiBlockSampling(int blocks) {
  const bool openLoop = m_nAnalyKind.load() == ANALY_OPEN_LOOP;
  if (openLoop) Log()->Info("启动伺服开环机械特性分析数据采集!\n");
  m_bBusy.store(true);
  m_OscData.nKind = OSC_KIND_BLOCK;
  int result = kSrvOk;
  if (!WaitForBlock()) {
    if (GetOscRunnigState()) {
      AbandonAnalysis();
      result = kSrvOffline;
    }
  } else {
    if (m_bAnalysis.load() && GetOscRunnigState()) EndAnalysisWrites();
    for (int k = 0; k < blocks && GetOscRunnigState(); ++k) {
      Log()->Debug("启动伺服单次采样! 采样计数点 (%d)\n", k);
      // H3207 selects the block that the following sector requests read, so it must be written
      // before ReadBlockSectors, whose requests carry only the sector number.
      if (WriteParamByNumber("H3207", k) != kSrvOk) {
        Log()->Debug("伺服单次采样块地址写入失败！ (%d)\n", k);
        result = kSrvBadReply;
        break;
      }
      m_OscData.nBlock = k;
      // ReadBlockSectors notifies progress from this record, so each block has to begin as not
      // complete.
      m_OscData.wComplete = 0;
      result = ReadBlockSectors(k);
      if (result != kSrvOk) break;
    }
    // Puts the block selection back to 0 after a good run. If this write fails, the whole sampling
    // is reported as failed although the blocks were delivered.
    if (result == kSrvOk && WriteParamByNumber("H3207", 0) != kSrvOk) result = kSrvBadReply;
  }
  ReportBlockResult(result);
  SetOscRunning(false);
  m_bBusy.store(false);
  if (openLoop) Log()->Info("伺服开环机械特性分析数据采集结束!\n");
}

// Prepares the shared record and polls the drive until the data can be read. False means either a
// failure or a stop from outside; callers tell them apart by asking whether the sampling still
// runs.
bool CDataSrvServoNew::WaitForBlock() {
  const bool analysis = m_bAnalysis.load();
  const int kind = m_nAnalyKind.load();
  m_OscData.nKind = OSC_KIND_BLOCK;
  m_OscData.wComplete = 0;
  m_OscData.bAbort = false;
  m_OscData.nStarted = 1;
  m_OscData.nProgress = 0;
  m_OscData.nBlock = 0;
  m_OscData.nTotal = kServoSectors;
  // The total covers every block of the analysis, because the progress in ReadBlockSectors counts
  // on from block to block.
  if (analysis && kind == ANALY_OPEN_LOOP) m_OscData.nTotal = kServoSectors * kOpenLoopBlocks;
  if (analysis && kind == ANALY_NEW_CLOSE_LOOP) m_OscData.nTotal = kServoSectors * kNewCloseLoopBlocks;
  int failures = 0;
  while (GetOscRunnigState()) {
    int value = 0;
    if (analysis) {
      m_OscData.nKind = OSC_KIND_ANALYSIS;
      if (ReadParamByNumber("H2F55", &value, true, false, false) != kSrvOk) {
        // The drive is busy with the analysis: ask again, but not for ever.
        if (++failures >= kAnalysisReadFailures) return false;
        OscSleep(kAnalysisRetryMs);
        continue;
      }
      // Only failures in a row count towards the limit; one good read starts the count again.
      failures = 0;
      // Both bits are needed: 1 or 2 alone keeps polling, 3 is ready. The ready test comes first,
      // so 7 is accepted too, while 4, 5 and 6 end the wait as bad data.
      if ((value & kAnalysisDataReady) == kAnalysisDataReady) {
        Log()->Debug("机械特性分析数据已准备好\n");
        m_OscData.nKind = OSC_KIND_BLOCK;
        return true;
      }
      if (value & kAnalysisDataError) {
        Log()->Debug("机械特性分析数据检测错误,退出\n");
        return false;
      }
      OscSleep(m_Timings.servoAnalysisPollMs);
    } else {
      // Unlike the analysis case, a single failed read ends the wait here.
      if (ReadParamByNumber("H3221", &value, true, false, false) != kSrvOk) {
        Log()->SetLastError(LanText(55747));
        return false;
      }
      if (value == kBlockReady) return true;
      OscSleep(value == kBlockAlmost ? kBlockAlmostPollMs : m_Timings.servoBlockPollMs);
    }
  }
  return false;
}

// Collects up to one full sector answer and returns the number of bytes received, which may be 0
// or less than an answer. It does not judge the content; KindOfSectorAnswer does that.
int CDataSrvServoNew::ReadSectorAnswer(CJadrIOBase& link, BYTE* out) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole answer, so bytes that trickle in cannot extend the wait beyond
  // servoSectorAnswerMs.
  const auto deadline = Clock::now() + std::chrono::milliseconds(m_Timings.servoSectorAnswerMs);
  int got = 0;
  while (got < kServoSectorAnswer) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto left =
        static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    // Once an answer has begun, a silence ends it (an error answer is short).
    const unsigned wait = got == 0 ? left : std::min(left, kSectorAnswerGapMs);
    if (!link.WaitBufCount(1, wait, OscStopFlag())) break;
    // Never takes more than the rest of this answer. Whatever follows stays in the link, where
    // ReplyStandsAlone can still notice it.
    const int have = std::min(link.GetBufLenth(), kServoSectorAnswer - got);
    const int n = have > 0 ? link.ReadBuf(out + got, have, 0) : 0;
    if (n <= 0) break;
    got += n;
  }
  return got;
}

// Requests the sectors of one block in order, gathers them in m_SectorBuf and delivers them as one
// record. Returns kSrvOk after a stop from outside as well, so that ReportBlockResult sends no
// abort.
int CDataSrvServoNew::ReadBlockSectors(int block) {
  m_SectorBuf.Reset();
  CJadrIOBase* link = Link();
  if (!link) return kSrvOffline;
  CJadrMutex* mutex = link->GetLinkMutex();
  BYTE answer[kServoSectorAnswer];
  int failures = 0;
  // The sector number moves on only after good data, so a failed sector is asked for again. The
  // failures are counted over the whole block and are not reset by a success.
  for (int sector = 0; sector < kServoSectors;) {
    Log()->Debug("单次采样第%d扇区\n", sector);
    // The lock is taken anew for each sector and covers the request and its answer. With no mutex
    // passed after a stop, the lock is not owned and the block ends here.
    CLinkLock lock(GetOscRunnigState() ? mutex : nullptr);
    if (!lock.Owns()) {
      m_SectorBuf.Reset();
      return kSrvOk;  // stopped from outside
    }
    Log()->Debug("SingleSampling Lock\n");
    _AppBuf request;
    request.data[0] = static_cast<BYTE>(m_nStation);
    request.data[1] = kServoSectorFunction;
    request.data[2] = kServoSectorTag;
    request.data[3] = static_cast<BYTE>(sector);
    request.data[4] = 0x00;
    request.data[5] = kSectorLengthByte;
    CPrtcBase::AppendCrc(request, kSectorRequestBytes);
    Pause(m_Timings.servoSectorSettleMs);
    ClearLineBeforeRequest(*link);
    if (link->WriteBuf(request.data, request.length) < request.length) {
      Log()->SetLastError(LanText(55748));
      Log()->Debug("SingleSampling unLock\n");
      return kSrvOffline;
    }
    const int got = ReadSectorAnswer(*link, answer);
    SectorAnswer kind = KindOfSectorAnswer(request, answer, got);
    if (kind == SectorAnswer::Data && !ReplyStandsAlone(*link, *m_pPrtc, request, answer, kServoSectorAnswer))
      kind = SectorAnswer::Foreign;  // followed by another answer: which is this sector's cannot be told
    else if (kind != SectorAnswer::Data && GetOscRunnigState())
      DrainLine(*link);  // the rest of what came must not meet the next request
    // Released before the observers are called, so their work does not keep other users of the
    // link waiting between two sectors.
    lock.Unlock();
    Log()->Debug("SingleSampling unLock\n");
    if (kind == SectorAnswer::Data) {
      m_SectorBuf.Write(kServoSectorBytes, answer + kServoSectorDataAt);
      // Counts sectors across blocks from 1: the first sector of block 2 reports two full blocks
      // plus 1. The last sector of the last block reaches nTotal.
      m_OscData.nProgress = block * kServoSectors + sector + 1;
      NotifyOscData(&m_OscData);
      ++sector;
      continue;
    }
    if (!GetOscRunnigState()) {
      m_SectorBuf.Reset();
      return kSrvOk;
    }
    if (kind == SectorAnswer::Error) {
      // The bytes 01 02 (hex) give 0x0102, which is 258.
      const int code = (answer[kSectorErrorCodeAt] << 8) | answer[kSectorErrorCodeAt + 1];
      if (const int text = SectorErrorText(code)) {
        Log()->SetLastError(LanText(text));
        return kSrvOffline;
      }
    } else if (got > 0) {
      Log()->Debug("单次采样第%d扇区的应答不符(%d字节),丢弃\n", sector, got);
    }
    if (++failures >= kSectorFailures) return kSrvNoReply;
    Log()->Debug("单次采样超时%d次\n", failures);
  }

  int position = 0;
  int point = 0;
  // An analysis needs no trigger values: PrepareAnalysis wrote 0 to both registers, and the zeros
  // above stand for them.
  if (!m_bAnalysis.load()) {
    if (ReadParamByNumber("H3219", &position, true, false, true) != kSrvOk ||
        ReadParamByNumber("H3222", &point, true, false, true) != kSrvOk) {
      return kSrvOffline;
    }
  }
  std::vector<BYTE> data(kServoBlockBytes);
  if (m_SectorBuf.Read(kServoBlockBytes, data.data()) != kServoBlockBytes) return kSrvOffline;
  SplitBlock(m_nSampleMode.load(), data.data(), position, point, m_OscData);
  const bool analysis = m_bAnalysis.load();
  const int kind = m_nAnalyKind.load();
  // Only the final block of an analysis is marked complete: block 4 of the open loop, block 1 of
  // the new close loop. A plain sampling and a close loop analysis have a single block, which is
  // the last.
  const bool last = !analysis || kind == ANALY_CLOSE_LOOP ||
                    (kind == ANALY_OPEN_LOOP && block == kOpenLoopBlocks - 1) ||
                    (kind == ANALY_NEW_CLOSE_LOOP && block == kNewCloseLoopBlocks - 1);
  m_OscData.wComplete = last ? 1 : 0;
  NotifyOscData(&m_OscData);
  ClearOscData(&m_OscData);
  return kSrvOk;
}

// ---- the stream --------------------------------------------------------------------------------

void CDataSrvServoNew::StreamReception() {
  m_OscData.nKind = OSC_KIND_STREAM;
  Log()->Info("启动伺服连续采样!\n");
  m_StreamBuf.Reset();
  CJadrIOBase* link = Link();
  // The parse thread starts before any frame is read. It shares m_StreamBuf with this thread: this
  // one only moves frames off the link, the other checks, splits and delivers them.
  if (!link || !m_ParseThread.Start([this] { ParseMain(); })) {
    // Nobody would take the frames: the sampling ends and the observers learn it.
    Log()->SetLastError(LanText(55749));
    NotifyAbort();
    SetOscRunning(false);
    return;
  }
  BYTE head[1 + sizeof kServoStreamMark];
  BYTE frame[kServoStreamFrame];
  while (GetOscRunnigState()) {
    if (!link->WaitBufCount(sizeof head, kStreamPollMs, OscStopFlag())) continue;
    // The head is only peeked at, so a frame whose mark fits is still complete in the link when
    // TakeStreamFrame reads it.
    link->PeekBuf(head, sizeof head);
    // The mark is compared from the second byte on. If it does not fit, exactly one byte is
    // dropped and the next position is tried, which finds the start of a frame again after lost or
    // stray bytes.
    if (std::memcmp(head + 1, kServoStreamMark, sizeof kServoStreamMark) != 0) {
      BYTE dropped = 0;
      if (link->ReadBuf(&dropped, 1, kStreamRestMs) <= 0) OscSleep(kStreamPollMs);
      continue;
    }
    // A frame cut short by a stop is not stored. The parse thread reads fixed lengths, so a
    // partial frame would shift all that follow.
    if (TakeStreamFrame(*link, frame)) StoreWholeFrame(m_StreamBuf, frame, kServoStreamFrame);
  }
}

// Gathers one frame in as many pieces as it comes. There is no time limit; only a full frame or
// the end of the sampling leaves the loop, and the latter returns false.
bool CDataSrvServoNew::TakeStreamFrame(CJadrIOBase& link, BYTE* frame) {
  int got = 0;
  while (got < kServoStreamFrame && GetOscRunnigState()) {
    const int need = kServoStreamFrame - got;
    link.WaitBufCount(need, kStreamRestMs, OscStopFlag());
    const int have = std::min(link.GetBufLenth(), need);
    if (have <= 0) continue;  // nothing came: the rest is asked for again
    const int n = link.ReadBuf(frame + got, have, 0);
    if (n <= 0) {
      OscSleep(kStreamPollMs);
      continue;
    }
    got += n;
  }
  return got == kServoStreamFrame;
}

void CDataSrvServoNew::ParseMain() {
  CLinkWaitCancel cancel(OscStopFlag());
  BYTE frame[kServoStreamFrame];
  while (GetOscRunnigState()) {
    // Set anew for every frame, so the limit applies to the silence between frames and not to the
    // length of the sampling.
    const auto deadline = CRingBuffer::Clock::now() + std::chrono::milliseconds(m_Timings.streamIdleLimitMs);
    if (!m_StreamBuf.WaitForCount(kServoStreamFrame, deadline, OscStopFlag())) {
      // The wait also fails when the sampling is stopped; that is a normal end and sends no abort.
      if (!GetOscRunnigState()) break;
      Log()->Debug("等待IO数据超时,退出\n");
      SetOscRunning(false);
      NotifyAbort();
      return;
    }
    m_StreamBuf.Read(kServoStreamFrame, frame);
    m_OscData.bAbort = false;
    if (!StreamChecksumOk(frame)) {
      // Bad data end the sampling; the observers learn it.
      Log()->SetLastError(LanText(55750));
      NotifyAbort();
      return;
    }
    m_OscData.nKind = OSC_KIND_STREAM;
    // The samples begin behind the frame's head. The mode is read again for each frame, and one
    // that is not a stream mode ends the parsing.
    if (!SplitStreamFrame(m_nSampleMode.load(), frame + kServoSectorDataAt, m_OscData)) {
      Log()->SetLastError(LanText(55746));
      NotifyAbort();
      return;
    }
    Log()->Debug("回调示波数据前\n");
    NotifyOscData(&m_OscData);
    ClearOscData(&m_OscData);
    Log()->Debug("回调示波数据后\n");
  }
}

// ---- the analyses ------------------------------------------------------------------------------

int CDataSrvServoNew::StartCloseLoopRigAnaly(int* parameters, int* result) {
  if (!parameters) return kSrvBadReply;
  return StartAnalysis(ANALY_CLOSE_LOOP, parameters, 0, result);
}

int CDataSrvServoNew::StartOpenLoopRigAnaly(SERVO_OPENLOOP_ANALY* r, int* result) {
  if (!r) return kSrvBadReply;
  return StartAnalysis(ANALY_OPEN_LOOP, nullptr, r->nParameter, result);
}

int CDataSrvServoNew::StartNewCloseLoopRigAnaly(int* parameters, int* result) {
  if (!parameters) return kSrvBadReply;
  return StartAnalysis(ANALY_NEW_CLOSE_LOOP, parameters, 0, result);
}

int CDataSrvServoNew::WriteStep(const char* number, int value) {
  return WriteParamByNumber(number, value, true, true, true, true);
}

// Checks that the drive is ready, sets the sampling up without a trigger and reads the rate. For
// H2F28, 0x4000 passes, while 0 and 0xC000 are refused. A rate outside the table fails even though
// the read itself succeeded.
int CDataSrvServoNew::PrepareAnalysis(int* rate) {
  int state = 0;
  if (ReadParamByNumber("H2F28", &state, true, true, true) != kSrvOk) {
    Log()->SetLastError(LanText(55747));
    return kSrvBadReply;
  }
  if (!(state & kAnalysisReadyBit) || (state & kAnalysisBusyBit)) return kSrvBadReply;
  if (WriteStep("H3210", kAnalysisSampleMode) != kSrvOk || WriteStep("H3219", 0) != kSrvOk ||
      WriteStep("H3222", 0) != kSrvOk) {
    return kSrvBadReply;
  }
  if (ReadParamByNumber("H2F51", rate, true, true, true) != kSrvOk) return kSrvBadReply;
  if (std::find(std::begin(kAnalysisRates), std::end(kAnalysisRates), *rate) == std::end(kAnalysisRates)) {
    return kSrvBadReply;
  }
  return kSrvOk;
}

// Runs the start in a fixed order: stop old threads, prepare, write parameters, start the
// heartbeat, switch the analysis on, start sampling. Close loop kinds use parameters, the open
// loop uses openLoopParameter.
int CDataSrvServoNew::StartAnalysis(int kind, const int* parameters, std::int32_t openLoopParameter, int* result) {
  m_nAnalyKind.store(kind);
  const bool openLoop = kind == ANALY_OPEN_LOOP;
  if (!GetConnectState()) {
    Log()->Debug(openLoop ? "启动开环机械特性分析过程检测到设备断线\n" : "启动机械特性分析过程检测到设备断线\n");
    return kSrvOffline;
  }
  if (GetOscRunnigState()) {
    Log()->SetLastError(kLastErrorAnalysisOscRunning);
    Log()->Debug(openLoop ? "启动开环机械特性分析过程检测到示波器正在运行\n"
                          : "启动机械特性分析过程检测到示波器正在运行\n");
    return kSrvNoReply;
  }
  Log()->Debug(openLoop ? "启动开环机械特性分析过程\n" : "启动机械特性分析过程\n");
  Pause(m_Timings.servoAnalysisSettleMs);
  // What an earlier run left: its threads, an interaction heartbeat.
  StopOscThreads();
  StopInteractionBeat();

  int rate = 0;
  if (PrepareAnalysis(&rate) != kSrvOk) {
    WriteStep("H2F28", 0);
    Log()->Debug("伺服置 H2F28 为0!\n");
    return kSrvBadReply;
  }
  // Handed out as soon as it is known, so the caller can hold a rate even when a later step fails.
  if (result) *result = rate;

  bool ok = true;
  if (kind == ANALY_CLOSE_LOOP) {
    ok = WriteStep("H2F53", parameters[1]) == kSrvOk && WriteStep("H2F52", parameters[0]) == kSrvOk;
  } else if (kind == ANALY_NEW_CLOSE_LOOP) {
    ok = WriteStep("H2F52", parameters[0]) == kSrvOk;
  } else {
    ok = WriteStep("H2F57", openLoopParameter) == kSrvOk;
  }
  // The conditions are chained, so the first failed write skips the rest. H2F54 is cleared here
  // and set to 1 only once the heartbeat runs.
  ok = ok && WriteStep("H2F55", 0) == kSrvOk && WriteStep("H2F56", openLoop ? 2 : 1) == kSrvOk &&
       WriteStep("H2F01", 0) == kSrvOk && WriteStep("H2F54", 0) == kSrvOk;
  if (!ok) return kSrvBadReply;

  // StopInteractionBeat left the stop set and the flag at 0. Both must be put back before the
  // thread starts, or BeatMain would end at once.
  m_bBeatStop.store(false);
  m_nBeatFlag.store(1);
  if (!m_BeatThread.Start([this] { BeatMain(); })) {
    m_nBeatFlag.store(0);
    return kSrvBadReply;
  }
  if (WriteStep("H2F08", 1) != kSrvOk || WriteStep("H2F54", 1) != kSrvOk) {
    StopInteractionBeat();  // the analysis did not start: no heartbeat for it
    return kSrvBadReply;
  }

  // Set before the sampling thread starts, because that thread reads the flag and the mode to
  // choose which register to poll and how to split the block.
  m_bAnalysis.store(true);
  m_nSampleMode.store(kAnalysisSampleMode);
  // Busy before running, so that the heartbeat's writes pass throughout.
  m_bBusy.store(true);
  SetOscRunning(true);
  const SamplingKind sampling = kind == ANALY_OPEN_LOOP        ? SamplingKind::OpenLoop
                                : kind == ANALY_NEW_CLOSE_LOOP ? SamplingKind::NewCloseLoop
                                                               : SamplingKind::Single;
  if (!StartSamplingThread(sampling)) {
    Log()->SetLastError(LanText(55745));
    SetOscRunning(false);
    m_bBusy.store(false);
    StopInteractionBeat();
    return kSrvBadReply;
  }
  return kSrvOk;
}

// Used when the wait for data failed. A flag of 0 means no heartbeat is active, and then nothing
// is written.
void CDataSrvServoNew::AbandonAnalysis() {
  if (m_nBeatFlag.load() == 0) return;
  EndAnalysisWrites();
  StopInteractionBeat();
}

// Switches the analysis off and signs off the heartbeat. The beat is stopped before the end value
// is written, so that no ordinary beat follows it. If one of the first two writes fails, the beat
// is left alone, which is why AbandonAnalysis stops it itself.
bool CDataSrvServoNew::EndAnalysisWrites() {
  if (WriteStep("H2F54", 0) != kSrvOk || WriteStep("H2F08", 0) != kSrvOk) return false;
  StopInteractionBeat();
  return WriteStep("H2F00", kBeatEndValue) == kSrvOk;
}

// ---- the interaction heartbeat ----------------------------------------------------------------------

void CDataSrvServoNew::BeatMain() {
  CLinkWaitCancel cancel(&m_bBeatStop);
  while (m_nBeatFlag.load() != 0) {
    if (WriteStep("H2F00 ", kBeatValue) != kSrvOk) {
      Log()->Debug("写交互心跳失败,继续!\n");
      m_nBeatFlag.store(0);
      BeatSleep(m_Timings.servoBeatFailPauseMs);
    } else {
      BeatSleep(m_Timings.servoBeatPeriodMs);
    }
  }
  m_nBeatFlag.store(0);
}

// Returns true after the full time and false when the stop was set. The flag is tested before
// waiting too, so a stop set earlier ends the sleep at once.
bool CDataSrvServoNew::BeatSleep(unsigned ms) {
  std::unique_lock<std::mutex> lock(m_BeatMutex);
  return !m_BeatCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_bBeatStop.load(); });
}

void CDataSrvServoNew::StopInteractionBeat() {
  m_nBeatFlag.store(0);
  {
    // The flag changes under the mutex so that a beat that has just tested it, but does not wait
    // yet, cannot miss the notification.
    std::lock_guard<std::mutex> lock(m_BeatMutex);
    m_bBeatStop.store(true);
  }
  m_BeatCv.notify_all();
  if (CJadrIOBase* link = Link()) link->WakeBufWaiters();  // a beat waiting for its echo gives up
  // Must run on a thread other than the heartbeat's own, since it joins that one. The sampling
  // thread and the caller of StartAnalysis both come here.
  m_BeatThread.Join(kBeatThreadJoinMs);
}
