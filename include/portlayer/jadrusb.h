// CJadrUSB: the USB HID link (IO type 8) to a drive or the operator panel,
// vendor 0x0483, product 0x5710.
//
// OpenUSB finds the device through its HID backend (hidraw by default), opens
// it, tells the report mode from its report sizes (input and output reports of
// 64 data bytes: 65-byte mode, the operator panel, IsTavraLinker() 1; else
// 129-byte mode), starts the demultiplexing thread and keeps one read posted
// on the I/O server.
//
// Receiving: each input report's payload joins the raw ring (in 65-byte mode
// only paired halves, see hidrecorddemux.h); the demultiplexing thread takes
// 128-byte records from it and puts their payload into the application ring
// (marker 0xDD) or the oscilloscope ring (0xCC), logging any other marker as
// "USB 未知数据". Linux reads carry no report-id byte for a device without
// numbered reports: the link puts a 0 in front, so every report is handled
// with its id byte first.
//
// Sending: a frame of at most kUsbMaxFrame bytes goes in an output report
// {0, 0xDD, length, frame...}: one 129-byte report, or in 65-byte mode always
// two 65-byte reports (the second starts {0, frame bytes 62...} and otherwise
// repeats the first).
//
// Log dumps: "USB IO_Read    (Len=%3d Byte): ", "USB IO_Read1    (Len=%3d Byte): ",
// "USB IO_Read2    (Len=%3d Byte): ", "USB IO_Write   (Len=%3d Byte): ",
// "USB IO_Write1  (Len= 65 Byte): ", "USB IO_Write2  (Len= 65 Byte): ".
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "portlayer/hidbackend.h"
#include "portlayer/hidrecorddemux.h"
#include "portlayer/jadrcom.h"
#include "portlayer/workerthread.h"

// The critical section that guards every use of the USB device handle.
class CSocketCriticalSection {
 public:
  virtual ~CSocketCriticalSection() = default;
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class CJadrUSB : public CJadrCom {
 public:
  static constexpr WORD kUsbVendorId = 0x0483;
  static constexpr WORD kUsbProductId = 0x5710;
  static constexpr int kUsbMaxFrame = 126;       // frame bytes in either report mode
  static constexpr int kUsbFirstHalfFrame = 62;  // frame bytes in the first 65-byte report
  static constexpr int kMaxSearchedDevices = 127;
  // How long a close waits for the demultiplexing thread before it says so
  // in the log (it then waits on until the thread has ended), in ms.
  static constexpr unsigned kProcessThreadJoinMs = 1000;
  // A successful close waits timings.usbCloseSettleMs before it returns.
  explicit CJadrUSB(const LinkTimings& timings = LinkTimings());
  ~CJadrUSB() override;

  // 0 at once when open; else search, open, start the demultiplexing thread,
  // bind and post the first read; -1 when no device is found or any step fails.
  int OpenUSB() override;
  // True at once when closed; else ends the thread and closes the device.
  bool CloseInt() override;
  // 1 in 65-byte mode, else 0.
  int IsTavraLinker() override;

  int ReadOscBuf(BYTE* out, int len, unsigned timeoutMs) override;
  int PeekOscBuf(BYTE* out, int len) override;
  int GetOscBufLenth() override;
  void ResetOscBuf() override;

  bool PostAsynReadBuf() override;
  bool PostAsynWriteBuf(const BYTE* buf, int len) override;
  void OnReadComplete() override;
  IoResult CompleteRead(std::uint32_t events) override;

  // -1 when the device list cannot be had, else 0 (the link is open when a
  // matching device was opened).
  int SearchUSB();
  // Opens the stored device path; 0 or -1.
  int OpenUSBFile();
  // Sets the report mode from the device's report sizes (unchanged when they
  // cannot be read).
  void CheckUSBType();
  bool IsReport129Mode() const { return m_bReport129; }

  static bool IsFistPackageBuf(int byte) { return IsHidFirstHalfMarker(byte); }
  static bool IsSecondPackageBuf(int byte) { return IsHidSecondHalfByte(byte); }

  // The backend of this link, and the one new links get (hidraw unless set).
  void SetBackend(std::shared_ptr<IHidBackend> backend);
  static void SetDefaultBackend(std::shared_ptr<IHidBackend> backend);
  static std::shared_ptr<IHidBackend> DefaultBackend();

 private:
  class RingSink;
  void CreateProcessThread();
  void StopProcessThread();
  void ProcessThread();
  int OpenUSBComm();
  bool WriteReport(int fd, int bytes, const char* heading);

  std::shared_ptr<IHidBackend> m_backend;
  QString m_strDevicePath;
  bool m_bReport129 = true;
  bool m_bNumbered = false;  // reads carry the report-id byte
  CWorkerThread m_processThread{"usb-demux"};
  std::atomic<bool> m_stopProcess{false};  // set: the demultiplexing thread ends
  CRingBuffer m_RawRing{kRingSize};        // report payloads in arrival order
  CHidReportPairer m_pairer;               // the first half of a 65-byte pair
  CSocketCriticalSection m_handleLock;
};
