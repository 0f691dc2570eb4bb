/*
 * Drives a USB HID device through a replaceable backend and splits its input into two byte
 * streams. The read completion strips the report id and puts payloads into m_RawRing; a second
 * thread takes fixed-size records from there and has them sorted into the app and osc rings that
 * callers read. m_bReport129 tells whether a payload travels in one report or in two halves that
 * must be paired. m_handleLock guards opening, closing and posting, and a writer takes
 * m_writeMutex before it.
 */
#include "portlayer/jadrusb.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "fdio.h"
#include "log/log.h"
#include "portlayer/hidrawbackend.h"
#include "portlayer/jadriomsgserver.h"

namespace {

constexpr int kMaxDrainedReports = 256;  // stale input reports dropped at open

// Guards g_defaultBackend, which is created on first use and can be replaced from any thread.
std::mutex g_backendMutex;
std::shared_ptr<IHidBackend> g_defaultBackend;

}  // namespace

CJadrUSB::CJadrUSB(const LinkTimings& timings) : CJadrCom(timings), m_backend(DefaultBackend()) {
  m_IOType = IOOBJ_USB;
}

CJadrUSB::~CJadrUSB() {
  ReleaseFromIOServer();
  // Virtual calls in a destructor go no further down than this class; the qualified name makes
  // that plain.
  CJadrUSB::CloseInt();
}

void CJadrUSB::SetBackend(std::shared_ptr<IHidBackend> backend) { m_backend = std::move(backend); }

// Affects links constructed afterwards. An existing link holds its own shared pointer and keeps
// the backend it has.
void CJadrUSB::SetDefaultBackend(std::shared_ptr<IHidBackend> backend) {
  std::lock_guard<std::mutex> lock(g_backendMutex);
  g_defaultBackend = std::move(backend);
}

std::shared_ptr<IHidBackend> CJadrUSB::DefaultBackend() {
  std::lock_guard<std::mutex> lock(g_backendMutex);
  if (!g_defaultBackend) g_defaultBackend = std::make_shared<CHidrawBackend>();
  return g_defaultBackend;
}

// Gives 1 for a device with half-size reports and 0 for one with full-size reports, as
// CheckUSBType last found it.
int CJadrUSB::IsTavraLinker() { return m_bReport129 ? 0 : 1; }

int CJadrUSB::OpenUSB() {
  if (GetIntState()) return 0;
  // SearchUSB returns 0 even when no device matched or opened, so the link state tells whether one
  // was found.
  if (SearchUSB() < 0 || !GetIntState()) return -1;
  // The processing thread starts before the first read is posted, so that incoming records have a
  // consumer from the beginning.
  CreateProcessThread();
  return OpenUSBComm();
}

int CJadrUSB::SearchUSB() {
  std::vector<HidDeviceInfo> devices;
  if (!m_backend || !m_backend->Enumerate(&devices)) return -1;
  const int count = std::min(static_cast<int>(devices.size()), kMaxSearchedDevices);
  for (int i = 0; i < count; ++i) {
    if (devices[i].vendor != kUsbVendorId || devices[i].product != kUsbProductId) continue;
    m_strDevicePath = devices[i].path;
    // The first matching device that opens is used; one that fails to open lets the search go on
    // to the next.
    if (OpenUSBFile() == 0) {
      CheckUSBType();
      break;
    }
  }
  return 0;
}

int CJadrUSB::OpenUSBFile() {
  std::lock_guard<CSocketCriticalSection> lock(m_handleLock);
  const int fd = m_backend ? m_backend->Open(m_strDevicePath) : -1;
  if (fd < 0) return -1;
  // Drop input reports that waited from before.
  BYTE stale[kHidReportBytes];
  // Stops at the first read that gives nothing, or after kMaxDrainedReports, so that a device that
  // keeps sending cannot hold the open here.
  for (int i = 0; i<kMaxDrainedReports&& ::read(fd, stale, sizeof(stale))> 0; ++i) {
  }
  // A half report left from an earlier session must not be paired with the first one of this
  // session.
  m_pairer.Clear();
  SetHandle(fd);
  SetIntState(true);
  return 0;
}

void CJadrUSB::CheckUSBType() {
  HidReportSizes sizes;
  // When the sizes cannot be read, the link stays open and both format flags keep their earlier
  // values.
  if (!m_backend || !m_backend->GetReportSizes(GetHandle(), &sizes)) {
    CLog::Instance()->Debug("INVALID_HANDLE_VALUE\n");
    return;
  }
  // Sizes are compared without the report id byte: a half report of 65 bytes counts as 64 here.
  // Only when input and output both have that size does the device use paired halves; any other
  // combination selects the full-size report.
  constexpr int kHalfReportData = kHidHalfReportBytes - 1;
  m_bNumbered = sizes.numbered;
  m_bReport129 = !(sizes.inputBytes == kHalfReportData && sizes.outputBytes == kHalfReportData);
}

int CJadrUSB::OpenUSBComm() {
  if (!BindAndPostFirst()) {
    CloseInt();
    return -1;
  }
  return 0;
}

void CJadrUSB::CreateProcessThread() {
  // An earlier thread is stopped first, since clearing the stop flag while it runs would let it go
  // on beside the new one.
  StopProcessThread();
  m_stopProcess.store(false);
  if (!m_processThread.Start([this] { ProcessThread(); })) CLog::Instance()->Debug("启动线程失败!");
}

void CJadrUSB::StopProcessThread() {
  // The flag is set before the wake-up, because the woken thread tests it to decide whether to
  // leave. In the other order it could go back to sleep for up to its one-hour horizon.
  m_stopProcess.store(true, std::memory_order_release);
  m_RawRing.NotifyWaiters();
  m_processThread.Join(kProcessThreadJoinMs);
}

// Puts the records the demultiplexing thread takes into the link's rings.
class CJadrUSB::RingSink : public CHidRecordDemux::ISink {
 public:
  explicit RingSink(CJadrUSB& link) : link_(link) {}
  void OnAppBytes(const BYTE* data, int len) override { link_.m_AppRing.Write(len, data); }
  void OnOscBytes(const BYTE* data, int len) override { link_.m_OscRing.Write(len, data); }
  void OnUnknownRecord(BYTE) override { CLog::Instance()->Debug("USB 未知数据\n"); }

 private:
  CJadrUSB& link_;
};

void CJadrUSB::ProcessThread() {
  BYTE record[kHidRecordBytes];
  RingSink sink(*this);
  while (!m_stopProcess.load(std::memory_order_acquire)) {
    // The hour is just a distant limit: new data or a stop request ends the wait sooner, and a
    // timeout merely goes round the loop again.
    const auto horizon = CRingBuffer::Clock::now() + std::chrono::hours(1);
    // Records are taken whole or not at all, so one that has only partly arrived stays in the ring
    // until the rest follows.
    if (!m_RawRing.WaitForCount(kHidRecordBytes, horizon, &m_stopProcess)) continue;
    if (m_RawRing.Read(kHidRecordBytes, record) == kHidRecordBytes) CHidRecordDemux::DispatchRecord(record, sink);
  }
}

bool CJadrUSB::CloseInt() {
  StopProcessThread();  // the thread ends with the link
  if (!GetIntState()) return true;
  ReleaseFromIOServer();
  bool closed = false;
  {
    std::lock_guard<CSocketCriticalSection> lock(m_handleLock);
    closed = m_backend && m_backend->Close(GetHandle());
    // If the backend cannot close the device, handle and state stay as they were, so a later call
    // can try again.
    if (closed) {
      SetIntState(false);
      SetHandle(-1);
    }
  }
  if (!closed) {
    CLog::Instance()->Debug("关闭USB失败\n");
    return false;
  }
  CLog::Instance()->Debug("关闭USB成功\n");
  // The pause comes after a successful close and outside m_handleLock; a setting of 0 or less
  // skips it.
  const int settle = m_Timings.usbCloseSettleMs;
  if (settle > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settle));
  return true;
}

int CJadrUSB::ReadOscBuf(BYTE* out, int len, unsigned timeoutMs) {
  return ReadRing(m_OscRing, out, len, timeoutMs, kOscReadTimeoutLine, kOscReadDumpHeading);
}
int CJadrUSB::PeekOscBuf(BYTE* out, int len) { return PeekRing(m_OscRing, out, len); }
int CJadrUSB::GetOscBufLenth() { return m_OscRing.DataCount(); }
void CJadrUSB::ResetOscBuf() { m_OscRing.Reset(); }

// Unlike the socket links, a failed post only returns false here and does not close the link.
bool CJadrUSB::PostAsynReadBuf() {
  if (GetHandle() < 0) return false;
  std::lock_guard<CSocketCriticalSection> lock(m_handleLock);
  return PostRead(kHidReportBytes);
}

IoResult CJadrUSB::CompleteRead(std::uint32_t) {
  const int fd = GetHandle();
  if (fd < 0) return IoResult{};
  // Without numbered reports the read gives the payload only: put the report
  // id 0 in front so that the report looks as it does with its id byte.
  BYTE* dst = m_bNumbered ? m_ReadCtx.data : m_ReadCtx.data + 1;
  const std::size_t room = m_bNumbered ? kHidReportBytes : kHidReportBytes - 1;
  const ssize_t n = ::read(fd, dst, room);
  IoResult r = IoResult::OfRead(n, errno);
  // The added id is counted, so both kinds of device report the same length: a 64-byte payload
  // becomes 65 bytes, as it would be with a numbered report. An empty or failed read gets no id.
  if (r.status == IoResult::Done && !m_bNumbered && r.bytes > 0) {
    m_ReadCtx.data[0] = 0;
    ++r.bytes;
  }
  return r;
}

void CJadrUSB::OnReadComplete() {
  const int n = std::min(static_cast<int>(m_ReadCtx.transferred), kHidReportBytes);
  if (n <= 0) return;  // no further read
  // The handler works on its own copy and wipes the read context, so a shorter report read next
  // leaves no bytes of this one behind it.
  BYTE report[kHidReportBytes];
  std::memcpy(report, m_ReadCtx.data, static_cast<std::size_t>(n));
  std::memset(m_ReadCtx.data, 0, sizeof(m_ReadCtx.data));
  m_ReadCtx.transferred = 0;
  CLog* log = CLog::Instance();
  if (m_bReport129) {
    log->Dump(report, static_cast<std::size_t>(n), "USB IO_Read    (Len=%3d Byte): ", n);
    // Index 0 is the report id. It is left out so that the raw ring holds nothing but payload,
    // from which the records are cut by length alone.
    m_RawRing.Write(n - 1, report + 1);
  } else if (m_pairer.Feed(report, n) == CHidReportPairer::Step::Paired) {
    // The held report is the first half and must enter the ring before the current one, since only
    // their order puts the record together. Two halves of 65 bytes add 64 + 64 = 128 payload
    // bytes.
    const int held = m_pairer.HeldLength();
    log->Dump(m_pairer.HeldReport(), static_cast<std::size_t>(held), "USB IO_Read1    (Len=%3d Byte): ", held);
    m_RawRing.Write(held - 1, m_pairer.HeldReport() + 1);
    log->Dump(report, static_cast<std::size_t>(n), "USB IO_Read2    (Len=%3d Byte): ", n);
    m_RawRing.Write(n - 1, report + 1);
    // Cleared only now, because HeldReport and HeldLength were still needed above.
    m_pairer.Clear();
  }
  // A whole payload is longer than a frame: echo what a frame can carry.
  if (GetTestEcho()) WriteBuf(report + 1, std::min(n - 1, kUsbMaxFrame));
  PostAsynReadBuf();
}

// Sends the first bytes of the shared write context as one report. The caller must hold both
// locks, which protect that buffer and the descriptor.
bool CJadrUSB::WriteReport(int fd, int bytes, const char* heading) {
  if (!portlayer::WriteAll(fd, m_WriteCtx.data, static_cast<std::size_t>(bytes), portlayer::kWriteTimeoutMs, false))
    return false;
  CLog::Instance()->Dump(m_WriteCtx.data, static_cast<std::size_t>(bytes), heading, bytes);
  return true;
}

bool CJadrUSB::PostAsynWriteBuf(const BYTE* buf, int len) {
  if (GetHandle() < 0 || !buf || len < 0 || len > kUsbMaxFrame) return false;
  int reports = 0;
  {
    std::lock_guard<std::mutex> writeLock(m_writeMutex);
    std::lock_guard<CSocketCriticalSection> lock(m_handleLock);
    // Read again under the lock, because CloseInt may have closed the device since the test above.
    const int fd = GetHandle();
    if (fd < 0) return false;
    m_WriteCtx.operation = IOCP_WRITE;
    m_WriteCtx.link = this;
    BYTE* report = m_WriteCtx.data;
    // Clearing first lets the unused end of a short frame go out as zeros, not as bytes of an
    // earlier frame.
    std::memset(report, 0, kHidReportBytes);
    report[0] = 0;  // report id
    // The header is id, marker and length, with data from index 3 on: a 5-byte frame fills indexes
    // 3 to 7.
    report[1] = kHidMarkerApp;
    report[2] = static_cast<BYTE>(len);
    if (m_bReport129) {
      std::memcpy(report + 3, buf, static_cast<std::size_t>(len));
      if (!WriteReport(fd, kHidReportBytes, "USB IO_Write   (Len=%3d Byte): ")) return false;
      reports = 1;
    } else {
      // The second report is prepared only after the system took the first.
      std::memcpy(report + 3, buf, static_cast<std::size_t>(std::min(len, kUsbFirstHalfFrame)));
      if (!WriteReport(fd, kHidHalfReportBytes, "USB IO_Write1  (Len= 65 Byte): ")) return false;
      report[0] = 0;
      if (len > kUsbFirstHalfFrame)
        std::memcpy(report + 1, buf + kUsbFirstHalfFrame, static_cast<std::size_t>(len - kUsbFirstHalfFrame));
      // This report is sent even when the whole frame fitted into the first one, so in this format
      // a frame takes two reports.
      if (!WriteReport(fd, kHidHalfReportBytes, "USB IO_Write2  (Len= 65 Byte): ")) return false;
      reports = 2;
    }
    m_WriteCtx.transferred = static_cast<DWORD>(len);
    OnWriteComplete();
  }
  // Gives one completion notice per report, after both locks are released.
  for (int i = 0; i < reports; ++i) NotifyWriteComplete();
  return true;
}
