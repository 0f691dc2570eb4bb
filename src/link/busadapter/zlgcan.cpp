/*
 * Carries RTU frames over a CAN bus. WriteBuf strips station and CRC and sends the payload as one
 * frame or as a first, data and end sequence. In the other direction the receive thread passes
 * each frame through DataProcFunc, which rebuilds RTU frames and puts them into the application
 * ring or the oscilloscope ring for the readers. The open state steers both ways: OpenCan sets it
 * before the thread starts and CloseInt clears it before the adapter closes. The assembly buffers
 * have no lock, so ProcessFrames is for a link whose receive thread is not running.
 */
#include "busadapter/zlgcan.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "log/log.h"
#include "portlayer/crc16.h"

namespace {

// ControlCAN channel configuration: accept every frame.
constexpr DWORD kAcceptAllCode = 0;
// A mask bit of 1 means the identifier bit is not compared, so the code above has no influence.
// Sorting by node happens in DataProcFunc.
constexpr DWORD kAcceptAllMask = 0xFFFFFFFF;
constexpr BYTE kFilterSingle = 1;
constexpr BYTE kModeNormal = 0;
// An RTU frame: station, payload, CRC low, CRC high.
constexpr int kRtuOverhead = 3;
constexpr int kCanDataBytes = 8;
// The first frame of a transfer carries the payload length big-endian in bytes 4 to 7.
constexpr int kFirstFrameLengthAt = 4;
// Wait after a close the adapter refused.
constexpr auto kCloseRetryPause = std::chrono::milliseconds(100);

const char kWriteFrameHeading[] =
    "CanID=%08xH,nSrcID=%02xH,nDesID=%02xH,nFunIndex=%02xH,bDataFlg=%d,bFlowFlg=%d,bFrameFlg=%d,CAN_Write (Len=%d "
    "Byte): ";
const char kReceiveFrameHeading[] =
    "CanID=%08xH,nSrcID=%02xH,nDesID=%02xH,nFunIndex=%02xH,bDataFlg=%d,bFlowFlg=%d,bFrameFlg=%d,CAN_Recev (Len=%d "
    "Byte): ";
const char kForeignFrameHeading[] =
    "总线其他结点CAN帧,CanID=%08xH,nSrcID=%02xH,nDesID=%02xH,nFunIndex=%02xH,bDataFlg=%d,bFlowFlg=%d,bFrameFlg=%d,"
    "CAN_Recev (Len=%d Byte): ";

// DataLen is a byte and can say up to 255, while Data holds 8. Copies and dumps of received frames
// use this capped length.
int DataLenOf(const VCI_CAN_OBJ& f) { return std::min<int>(f.DataLen, kCanDataBytes); }

// The three headings take the same eight values, so a change to one format string must keep their
// number, order and types. bFlowFlg shows toDrive.
void DumpFrame(const VCI_CAN_OBJ& f, const char* heading) {
  const _CANID id = _CANID::FromRaw(f.ID);
  CLog::Instance()->Dump(f.Data, static_cast<std::size_t>(DataLenOf(f)), heading, f.ID, id.source, id.destination,
                         id.funIndex, id.dataFlag ? 1 : 0, id.toDrive ? 1 : 0, id.frameFlag, DataLenOf(f));
}

// Appends the CRC of the first `len` bytes, low byte first, and sets the length.
void PlaceCrc(tagCanFrameBuf& buf, int len) {
  // Needs len + 2 to fit the buffer, which the callers see to. With len 6 the CRC goes to bytes 6
  // and 7 and the length becomes 8.
  const WORD crc = CZLGCan::CRCAlgorithm(buf.data, len);
  buf.data[len] = LOBYTE(crc);
  buf.data[len + 1] = HIBYTE(crc);
  buf.length = len + 2;
}

}  // namespace

CZLGCan::CZLGCan() { m_IOType = IOOBJ_CAN; }

// The thread's function holds this object's address, so the thread has to be stopped before the
// members are destroyed.
CZLGCan::~CZLGCan() { CloseInt(); }

WORD CZLGCan::CRCAlgorithm(const BYTE* data, int len) {
  // Without input the CRC is its start value, and data is not read.
  return len > 0 ? portlayer::Crc16Modbus(data, static_cast<std::size_t>(len)) : portlayer::kCrc16ModbusInit;
}

// Returns 0 when the channel runs and -1 when a driver step fails. The driver calls report success
// as 1, and after a failure past the first step the device is closed again so that a new attempt
// starts from the beginning.
int CZLGCan::OpenCan(_ECanDevType& type, unsigned deviceIndex, unsigned channelIndex, _CanBaudrate& rate, int node) {
  if (GetIntState()) CloseInt();  // with the old channel's numbers, before they are replaced
  m_nNode = node;
  m_eDevType = type;
  m_nDeviceIndex = deviceIndex;
  m_nChannelIndex = channelIndex;
  m_Baudrate = rate;

  if (VCI_OpenDevice(type, deviceIndex, 0) != 1) {
    CLog::Instance()->Debug("打开CAN设备失败!\n");
    return -1;
  }
  const VCI_INIT_CONFIG config{kAcceptAllCode, kAcceptAllMask, 0,          kFilterSingle,
                               rate.Timing0(), rate.Timing1(), kModeNormal};
  if (VCI_InitCAN(type, deviceIndex, channelIndex, &config) != 1) {
    CLog::Instance()->Debug("初始化CAN失败!\n");
    VCI_CloseDevice(type, deviceIndex);
    return -1;
  }
  if (VCI_StartCAN(type, deviceIndex, channelIndex) != 1) {
    CLog::Instance()->Debug("启动CAN失败!\n");
    VCI_CloseDevice(type, deviceIndex);
    return -1;
  }
  // Emptied before the new receive thread starts, so that half a transfer from the previous
  // connection is not continued.
  m_SingleBuf = tagCanFrameBuf{};
  m_TransferBuf = tagCanFrameBuf{};
  m_nAnnounced = 0;
  // Must be set before the thread starts, because ReceiveThread leaves its loop as soon as the
  // state is false.
  SetIntState(true);
  if (!m_ReceiveThread.Start([this] { ReceiveThread(); })) CLog::Instance()->Debug("启动接收CAN线程失败!");
  return 0;
}

void CZLGCan::StopReceiveThread() {
  m_ReceiveThread.Join(kCanReceiveJoinMs);  // nothing to join on the receive thread itself
}

bool CZLGCan::CloseInt() {
  if (!GetIntState()) {
    // A receive thread may still be finishing although the link already counts as closed.
    StopReceiveThread();
    return true;
  }
  SetIntState(false);  // the receive thread ends at its next turn
  const bool closed = VCI_CloseDevice(m_eDevType, m_nDeviceIndex) != 0;
  StopReceiveThread();
  if (!closed) {
    std::this_thread::sleep_for(kCloseRetryPause);
    return false;
  }
  CLog::Instance()->Debug("关闭CAN通信\n");
  return true;
}

// Clears the driver's buffer only; frames already rebuilt in the rings remain readable.
void CZLGCan::ResetSysBuf() { VCI_ClearBuffer(m_eDevType, m_nDeviceIndex, m_nChannelIndex); }

// Expects station, payload and CRC, and returns len on success or -1. The CRC bytes are neither
// checked nor sent, since the receiving side of this protocol computes its own.
int CZLGCan::WriteBuf(const BYTE* buf, int len) {
  if (!buf || len < kRtuOverhead || !GetIntState()) return -1;
  // May be 0: a 3-byte frame goes out as a single frame without data.
  const int n = len - kRtuOverhead;
  // Keeps the first frame, the data frames and the end frame within m_TransmitFrames.
  if (n > kCanMaxSendPayload) {
    CLog::Instance()->Error("CAN frame of %d payload bytes exceeds %d", n, kCanMaxSendPayload);
    return -1;
  }
  const BYTE* payload = buf + 1;
  // Writers share m_TransmitFrames. Holding the lock through the transmission also keeps the
  // frames of two transfers from mixing on the bus, where data frames carry nothing to tell
  // transfers apart.
  std::lock_guard<std::mutex> lock(m_writeMutex);
  std::memset(m_TransmitFrames, 0, sizeof m_TransmitFrames);
  CLog::Instance()->Dump(buf, static_cast<std::size_t>(len),
                         "485 Frame IO_Write(Can%d Len=%3d Byte): ", static_cast<int>(m_nChannelIndex), len);

  _CANID base;
  base.source = static_cast<BYTE>(m_nNode);
  base.destination = buf[0];
  base.toDrive = true;
  // Builds one frame from the common address fields; count must be between 0 and 8.
  auto frameWith = [&](BYTE funIndex, bool dataFlag, const BYTE* data, int count) {
    _CANID id = base;
    id.funIndex = funIndex;
    id.dataFlag = dataFlag;
    VCI_CAN_OBJ f{};
    f.ID = id.ToRaw();
    f.ExternFlag = 1;
    f.DataLen = static_cast<BYTE>(count);
    if (count > 0) std::memcpy(f.Data, data, static_cast<std::size_t>(count));
    return f;
  };

  int objects = 0;
  if (n <= kCanDataBytes) {
    m_TransmitFrames[objects++] = frameWith(kCanSingleFrame, false, payload, n);
  } else {
    const BYTE length[kCanDataBytes] = {0,
                                        0,
                                        0,
                                        0,
                                        static_cast<BYTE>(n >> 24),
                                        static_cast<BYTE>(n >> 16),
                                        static_cast<BYTE>(n >> 8),
                                        static_cast<BYTE>(n)};
    m_TransmitFrames[objects++] = frameWith(kCanFirstFrame, false, length, kCanDataBytes);
    // With n = 20, at takes the values 0, 8 and 16, and the frames carry 8, 8 and 4 bytes. The
    // mask lets the number wrap in long transfers.
    for (int at = 0, seq = 0; at < n; at += kCanDataBytes, ++seq) {
      m_TransmitFrames[objects++] =
          frameWith(static_cast<BYTE>(seq & kCanSequenceMask), true, payload + at, std::min(kCanDataBytes, n - at));
    }
    m_TransmitFrames[objects++] = frameWith(kCanEndFrame, false, nullptr, 0);
  }
  const int sent =
      VCI_Transmit(m_eDevType, m_nDeviceIndex, m_nChannelIndex, m_TransmitFrames, static_cast<ULONG>(objects));
  if (sent <= 0) return -1;
  for (int i = 0; i < objects; ++i) LogWrittenFrame(m_TransmitFrames[i]);
  return len;
}

void CZLGCan::LogWrittenFrame(const VCI_CAN_OBJ& frame) { DumpFrame(frame, kWriteFrameHeading); }

// Oscilloscope frames have a ring of their own, so they cannot end up between the replies an
// application read is waiting for.
int CZLGCan::ReadOscBuf(BYTE* out, int len, unsigned timeoutMs) {
  return ReadRing(m_OscRing, out, len, timeoutMs, kOscReadTimeoutLine, kOscReadDumpHeading);
}
int CZLGCan::PeekOscBuf(BYTE* out, int len) { return PeekRing(m_OscRing, out, len); }
int CZLGCan::GetOscBufLenth() { return m_OscRing.DataCount(); }
void CZLGCan::ResetOscBuf() { m_OscRing.Reset(); }

void CZLGCan::ReceiveThread() {
  while (GetIntState()) {
    const int n =
        VCI_Receive(m_eDevType, m_nDeviceIndex, m_nChannelIndex, m_ReceiveFrames, kCanFrameObjects, kCanReceiveWaitMs);
    // Waiting at most kCanReceiveWaitMs per call lets the loop notice a cleared state soon. A
    // result of 0 just means another turn; after an error the thread sleeps, so that a failing
    // adapter does not keep it spinning.
    if (n > 0) DispatchReceived(std::min(n, kCanFrameObjects));
    else if (n < 0 && GetIntState()) std::this_thread::sleep_for(std::chrono::milliseconds(kCanReceiveWaitMs));
  }
}

// Does the receive thread's work for frames the caller supplies. Counts are limited to 0 to
// kCanFrameObjects, and transfer state carries over to the next call.
void CZLGCan::ProcessFrames(const VCI_CAN_OBJ* frames, int count) {
  count = std::clamp(count, 0, kCanFrameObjects);
  if (!frames) return;
  std::copy(frames, frames + count, m_ReceiveFrames);
  DispatchReceived(count);
}

void CZLGCan::DispatchReceived(int count) {
  for (int i = 0; i < count; ++i) DataProcFunc(i, m_ReceiveFrames[i].ID, m_SingleBuf, m_TransferBuf, m_nAnnounced);
}

void CZLGCan::DataProcFunc(int index, DWORD rawId, tagCanFrameBuf& single, tagCanFrameBuf& transfer, DWORD& announced) {
  if (index < 0 || index >= kCanFrameObjects) return;
  const VCI_CAN_OBJ& frame = m_ReceiveFrames[index];
  const _CANID id = _CANID::FromRaw(rawId);
  // Accepts only frames for this node that come from a drive and carry the expected mark. toDrive
  // rules out frames sent by a PC.
  const bool forUs = id.destination == static_cast<BYTE>(m_nNode) && !id.toDrive && id.frameFlag == kCanFrameMark;
  if (!forUs) {
    LogAbnormalFrame(frame, id);
    // The transfer buffer is left alone, so traffic between other nodes does not interrupt a
    // transfer.
    single = tagCanFrameBuf{};
    return;
  }
  LogNormalFrame(frame, id);
  // Tested before the function index, because in a data frame that field is the sequence number
  // and may equal one of the command codes below.
  if (id.dataFlag) {
    DataProcMultiFrame(frame, transfer);
    return;
  }
  switch (id.funIndex) {
    case kCanSingleFrame: DataProcSigCommand(frame, id, single); break;
    case kCanFirstFrame: DataProcFrameLength(frame, id, transfer, announced); break;
    case kCanEndFrame: DataProcFrameOver(transfer, announced); break;
    case kCanErrorFrame: DataProcFrameError(single); break;
    default: break;
  }
}

// Source 1 with data 03 02 00 07 becomes 01 03 02 00 07 and two CRC bytes, 7 in all. Single frames
// go to the application ring whatever their function byte is.
void CZLGCan::DataProcSigCommand(const VCI_CAN_OBJ& frame, const _CANID& id, tagCanFrameBuf& single) {
  single = tagCanFrameBuf{};
  const int n = DataLenOf(frame);
  single.data[0] = id.source;
  std::memcpy(single.data + 1, frame.Data, static_cast<std::size_t>(n));
  PlaceCrc(single, n + 1);
  m_AppRing.Write(single.length, single.data);
}

void CZLGCan::DataProcFrameLength(const VCI_CAN_OBJ& frame, const _CANID& id, tagCanFrameBuf& transfer,
                                  DWORD& announced) {
  // A new first frame discards a transfer that has not ended.
  transfer = tagCanFrameBuf{};
  const BYTE* l = frame.Data + kFirstFrameLengthAt;
  // A short first frame leaves the missing length bytes zero.
  BYTE bytes[4] = {};
  // A full frame of 8 gives 4 length bytes, one of 6 gives 2, and one of 3 gives none.
  const int have = std::max(0, DataLenOf(frame) - kFirstFrameLengthAt);
  std::memcpy(bytes, l, static_cast<std::size_t>(std::min(have, 4)));
  // The value is only stored here; its limit is checked when the end frame arrives.
  announced = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
              (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
  transfer.data[0] = id.source;
  // Length 1, the source node alone, marks the transfer as open; DataProcMultiFrame ignores data
  // while the length is 0.
  transfer.length = 1;
  CLog::Instance()->Debug("连续帧长:%u\n", announced);
}

// Appends data in order of arrival and does not look at the sequence number; a lost frame shows up
// only as too few bytes at the end.
void CZLGCan::DataProcMultiFrame(const VCI_CAN_OBJ& frame, tagCanFrameBuf& transfer) {
  if (transfer.length < 1) return;  // no first frame opened a transfer: nothing to add to
  const int n = DataLenOf(frame);
  // Keep room for the CRC: a transfer never holds more than the frame buffer can rebuild.
  if (transfer.length + n > kCanFrameBufSize - 2) {
    CLog::Instance()->Debug("CAN transfer exceeds %d bytes, data frame dropped", kCanMaxTransferPayload);
    return;
  }
  std::memcpy(transfer.data + transfer.length, frame.Data, static_cast<std::size_t>(n));
  transfer.length += n;
}

void CZLGCan::DataProcFrameOver(tagCanFrameBuf& transfer, DWORD& announced) {
  const int received = transfer.length - 1;  // payload bytes after the source node
  // The limit is tested before announced is cast to int, so the casts below cannot turn a huge
  // value negative.
  if (transfer.length < 1 || announced > static_cast<DWORD>(kCanMaxTransferPayload)) {
    CLog::Instance()->Debug("CAN transfer of %u bytes refused", announced);
  } else if (received < static_cast<int>(announced)) {
    CLog::Instance()->Debug("连续帧丢帧\n");
  } else {
    // The announced length decides, not the received one. With 5 announced and 8 received, the CRC
    // overwrites bytes 6 and 7 and the frame ends at 8 bytes.
    const int frameLen = static_cast<int>(announced) + 1;
    PlaceCrc(transfer, frameLen);
    const bool osc =
        transfer.length > 1 && (transfer.data[1] == kCanOscDataFunction || transfer.data[1] == kCanOscNotReadyFunction);
    CLog::Instance()->Dump(transfer.data, static_cast<std::size_t>(transfer.length),
                           osc ? "Put Can Osc Frame:" : "Put Can Func Frame:");
    (osc ? m_OscRing : m_AppRing).Write(transfer.length, transfer.data);
  }
  CLog::Instance()->Debug("连续帧结束\n");
  // Runs for refused and delivered transfers alike, so further data frames are ignored until a new
  // first frame comes.
  transfer = tagCanFrameBuf{};
  announced = 0;
}

// Clears only the single-frame buffer; a transfer in progress goes on.
void CZLGCan::DataProcFrameError(tagCanFrameBuf& single) {
  CLog::Instance()->Debug("错误帧:丢弃!\n");
  single = tagCanFrameBuf{};
}

void CZLGCan::LogNormalFrame(const VCI_CAN_OBJ& frame, const _CANID&) { DumpFrame(frame, kReceiveFrameHeading); }
void CZLGCan::LogAbnormalFrame(const VCI_CAN_OBJ& frame, const _CANID&) { DumpFrame(frame, kForeignFrameHeading); }
