// CZLGCan: the CAN link. It carries the drives' RTU frames over a CAN adapter
// channel (ControlCAN): WriteBuf takes an RTU frame [station][payload][CRC],
// drops station and CRC and sends the payload in extended frames whose
// identifier (_CANID) names source, destination and frame kind; up to 8 bytes
// go as one single frame, more as a first frame (length), numbered data
// frames and an end frame. The receive thread rebuilds RTU frames from what
// the drives send (with a freshly computed CRC) into the application ring, or
// into the oscilloscope ring when their function byte is 0x67 or 0xE7.
//
// Every length from the bus is bounded: a transfer may announce and carry at
// most kCanMaxTransferPayload bytes; anything beyond is dropped with a log
// line, never copied.
#pragma once

#include <atomic>

#include "busadapter/canid.h"
#include "controlcan/controlcan.h"
#include "portlayer/jadrtcpsrvcli.h"
#include "portlayer/workerthread.h"

// Frame objects handed to one transmit or taken by one receive.
constexpr int kCanFrameObjects = 100;
// Data frames of one outgoing transfer (the first and end frames use two of
// the 100 objects), so at most 784 payload bytes go out.
constexpr int kCanMaxDataFrames = kCanFrameObjects - 2;
constexpr int kCanMaxSendPayload = kCanMaxDataFrames * 8;
// A received frame is rebuilt in a buffer of this size: source node,
// payload, CRC.
constexpr int kCanFrameBufSize = 1024;
constexpr int kCanMaxTransferPayload = kCanFrameBufSize - 3;
// How long one receive waits for frames (ms).
constexpr int kCanReceiveWaitMs = 10;
// How long a close waits for the receive thread before it says so in the log
// (it then waits on until the thread has ended), in ms.
constexpr unsigned kCanReceiveJoinMs = 1000;
// The PC's node when the data services do not say otherwise.
constexpr int kCanDefaultNode = 127;
// Function bytes of oscilloscope data: such transfers go to the oscilloscope ring.
constexpr BYTE kCanOscDataFunction = 0x67;
constexpr BYTE kCanOscNotReadyFunction = 0xE7;

// One frame being rebuilt from CAN frames (the receive side's buffers).
struct tagCanFrameBuf {
  BYTE data[kCanFrameBufSize] = {};
  std::int32_t length = 0;
};

class CZLGCan : public CJadrTcpSrvCli {
 public:
  CZLGCan();
  ~CZLGCan() override;

  // Opens the adapter channel (closing the link first when it is open),
  // starts it and the receive thread; 0 or -1.
  int OpenCan(_ECanDevType& type, unsigned deviceIndex, unsigned channelIndex, _CanBaudrate& rate, int node) override;
  // Closes the adapter and ends the receive thread; true unless the adapter
  // refused to close.
  bool CloseInt() override;
  // Sends one RTU frame; len, or -1 when it is shorter than 3 bytes, its
  // payload exceeds kCanMaxSendPayload, the link is closed or the adapter
  // sent nothing.
  int WriteBuf(const BYTE* buf, int len) override;
  // Empties the adapter's receive buffer of the channel.
  void ResetSysBuf() override;

  int ReadOscBuf(BYTE* out, int len, unsigned timeoutMs) override;
  int PeekOscBuf(BYTE* out, int len) override;
  int GetOscBufLenth() override;
  void ResetOscBuf() override;

  static WORD CRCAlgorithm(const BYTE* data, int len);

  // The end of a transfer: the rebuilt frame goes to its ring when every
  // announced byte came.
  virtual void DataProcFrameOver(tagCanFrameBuf& transfer, DWORD& announced);
  // Sorts received frame `index` of the receive objects by kind.
  virtual void DataProcFunc(int index, DWORD id, tagCanFrameBuf& single, tagCanFrameBuf& transfer, DWORD& announced);

  // Hands frames to the receive side as the receive thread does (tests and
  // fuzzing, while the receive thread does not run); at most
  // kCanFrameObjects are taken.
  void ProcessFrames(const VCI_CAN_OBJ* frames, int count);

  int GetNode() const { return m_nNode; }
  unsigned GetChannelIndex() const { return m_nChannelIndex; }

 private:
  void ReceiveThread();
  void DispatchReceived(int count);
  void DataProcSigCommand(const VCI_CAN_OBJ& frame, const _CANID& id, tagCanFrameBuf& single);
  void DataProcFrameLength(const VCI_CAN_OBJ& frame, const _CANID& id, tagCanFrameBuf& transfer, DWORD& announced);
  void DataProcMultiFrame(const VCI_CAN_OBJ& frame, tagCanFrameBuf& transfer);
  void DataProcFrameError(tagCanFrameBuf& single);
  void LogNormalFrame(const VCI_CAN_OBJ& frame, const _CANID& id);
  void LogAbnormalFrame(const VCI_CAN_OBJ& frame, const _CANID& id);
  void LogWrittenFrame(const VCI_CAN_OBJ& frame);
  void StopReceiveThread();
  void CloseAdapter();

  int m_nNode = kCanDefaultNode;
  _ECanDevType m_eDevType = CAN_DEV_USBCAN1;
  unsigned m_nDeviceIndex = 0;
  unsigned m_nChannelIndex = 0;
  _CanBaudrate m_Baudrate;
  VCI_CAN_OBJ m_TransmitFrames[kCanFrameObjects] = {};
  VCI_CAN_OBJ m_ReceiveFrames[kCanFrameObjects] = {};
  CWorkerThread m_ReceiveThread{"can-receive"};

  // Receive-side state, kept across receives (receive thread only).
  tagCanFrameBuf m_SingleBuf;
  tagCanFrameBuf m_TransferBuf;
  DWORD m_nAnnounced = 0;
};
