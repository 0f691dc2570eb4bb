/*
 * Runs CJadrUSB against a loopback HID backend while the test plays the drive at the other end of
 * a socket. DeviceSends feeds input reports in and OutputReport takes out what the link wrote, so
 * both directions are checked byte by byte. The report sizes given to AddDrive decide whether a
 * frame travels in one 129-byte report or in two of 65 bytes. Results are also checked through the
 * log text and through events that reach the observer asynchronously, which is why the tests wait
 * for them.
 */
#include "portlayer/jadrusb.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "linktestsupport.h"
#include "portlayer/loopbackhidbackend.h"

using linktest::kQuickLink;
using linktest::LinkTest;

namespace {

// The sizes leave out the report number: 128 data bytes plus that one byte make the 129 bytes seen
// on output, and 64 make 65. The last value is true for a device whose input reports carry their
// own id byte.
constexpr HidReportSizes k129{128, 128, false};
constexpr HidReportSizes k65{64, 64, false};

class UsbTest : public LinkTest {
 protected:
  void SetUp() override {
    // The base comes first because it opens the log and attaches the observer. The backend has to
    // be in place before a test calls OpenUSB.
    LinkTest::SetUp();
    backend = std::make_shared<CLoopbackHidBackend>();
    usb.SetBackend(backend);
  }
  int AddDrive(const HidReportSizes& sizes) {
    return backend->AddDevice(CJadrUSB::kUsbVendorId, CJadrUSB::kUsbProductId, sizes);
  }
  // The test plays the device: an input report as the kernel delivers it.
  void DeviceSends(int device, std::vector<BYTE> report) {
    // A failed ASSERT leaves just this helper; the calling test runs on and then fails at its own
    // read.
    ASSERT_EQ(::send(backend->PeerFd(device), report.data(), report.size(), 0), static_cast<ssize_t>(report.size()));
  }
  // A record of the report stream: marker, length, payload, zero padding.
  static std::vector<BYTE> Record(BYTE marker, BYTE length, const std::vector<BYTE>& payload, int size = 128) {
    // The length byte is independent of the payload, so a test can send a false one. The payload
    // itself must fit in size - 2 bytes, 126 by default, because the copy does not check it.
    std::vector<BYTE> r(static_cast<std::size_t>(size), 0);
    r[0] = marker;
    r[1] = length;
    std::copy(payload.begin(), payload.end(), r.begin() + 2);
    return r;
  }
  std::vector<BYTE> OutputReport(int device) {
    // Gives one report per call, or an empty vector when none comes within 3 seconds. Callers
    // check the size before they index the result.
    pollfd p{backend->PeerFd(device), POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0) return {};
    BYTE buf[512];
    const ssize_t n = ::recv(backend->PeerFd(device), buf, sizeof(buf), 0);
    return n > 0 ? std::vector<BYTE>(buf, buf + n) : std::vector<BYTE>{};
  }
  static std::vector<BYTE> Frame(int len) {
    std::vector<BYTE> f(static_cast<std::size_t>(len));
    // Each byte tells its own position: byte 62 is 0x10 + 62 = 0x4E. Values would repeat only from
    // 256 bytes on, far above the lengths used here.
    for (int i = 0; i < len; ++i) f[static_cast<std::size_t>(i)] = static_cast<BYTE>(0x10 + i);
    return f;
  }

  std::shared_ptr<CLoopbackHidBackend> backend;
  CJadrUSB usb{kQuickLink};
};

}  // namespace

TEST_F(UsbTest, OpenFindsTheDriveByVendorAndProduct) {
  // Added ahead of the drive, so a search that simply took the first device would open the wrong
  // one.
  const int keyboard = backend->AddDevice(0x046D, 0xC31C, {8, 1, false});
  const int drive = AddDrive(k129);
  EXPECT_EQ(usb.GetIOObjType(), IOOBJ_USB);
  ASSERT_EQ(usb.OpenUSB(), 0);
  EXPECT_TRUE(usb.GetIntState());
  EXPECT_EQ(backend->OpenCount(keyboard), 0);
  EXPECT_EQ(backend->OpenCount(drive), 1);
  EXPECT_TRUE(usb.IsReport129Mode());
  EXPECT_EQ(usb.IsTavraLinker(), 0);
  EXPECT_EQ(usb.OpenUSB(), 0);  // open: at once
  // The count is still 1, so the second OpenUSB did not go to the backend again.
  EXPECT_EQ(backend->OpenCount(drive), 1);

  EXPECT_TRUE(usb.CloseInt());
  EXPECT_FALSE(usb.GetIntState());
  EXPECT_TRUE(LogHas("关闭USB成功"));
  // Closing a link that is already closed also reports success.
  EXPECT_TRUE(usb.CloseInt());
  ASSERT_EQ(usb.OpenUSB(), 0);
  EXPECT_EQ(backend->OpenCount(drive), 2);
}

TEST_F(UsbTest, NoDeviceOrNoListMeansNoLink) {
  // This device has the same report sizes as a drive, so only its ids can rule it out.
  backend->AddDevice(0x046D, 0xC31C, k129);
  EXPECT_EQ(usb.OpenUSB(), -1);
  EXPECT_FALSE(usb.GetIntState());
  // With a matching drive present, the failures below can come only from the enumeration.
  AddDrive(k129);
  backend->SetEnumerateFails(true);
  EXPECT_EQ(usb.SearchUSB(), -1);
  EXPECT_EQ(usb.OpenUSB(), -1);
  BYTE b[2] = {1, 2};
  EXPECT_EQ(usb.WriteBuf(b, 2), -1);
  EXPECT_EQ(usb.ReadBuf(b, 2, 1000), -1);
}

TEST_F(UsbTest, ReportSizesThatCannotBeReadKeepThe129ByteMode) {
  // With readable sizes this drive would give the 65-byte mode, so a true result below can come
  // only from the fallback.
  AddDrive(k65);
  backend->SetReportSizesFail(true);
  ASSERT_EQ(usb.OpenUSB(), 0);
  EXPECT_TRUE(usb.IsReport129Mode());
  EXPECT_TRUE(LogHas("INVALID_HANDLE_VALUE"));
}

TEST_F(UsbTest, Mode129SendsOneReportPerFrame) {
  const int drive = AddDrive(k129);
  ASSERT_EQ(usb.OpenUSB(), 0);
  const auto frame = Frame(8);
  // The result counts the caller's bytes, not the 129 that go out.
  EXPECT_EQ(usb.WriteBuf(frame.data(), 8), 8);
  const auto report = OutputReport(drive);
  ASSERT_EQ(report.size(), 129u);
  // Layout of a report: byte 0 is the report number, 1 the marker, 2 the length, and the payload
  // starts at 3. Eight bytes fill 3 to 10, so the zero padding begins at 11.
  EXPECT_EQ(report[0], 0);
  EXPECT_EQ(report[1], 0xDD);
  EXPECT_EQ(report[2], 8);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), report.begin() + 3));
  EXPECT_TRUE(std::all_of(report.begin() + 11, report.end(), [](BYTE b) { return b == 0; }));
  EXPECT_TRUE(LogHas("USB IO_Write   (Len=129 Byte): 00 DD 08 10 11"));
  EXPECT_TRUE(observer.WaitFor(&usb, IOCP_WRITE));

  // The longest frame fills the report to its last byte: 129 - 3 = 126. One byte more is refused
  // as a whole, not split.
  const auto longest = Frame(CJadrUSB::kUsbMaxFrame);
  EXPECT_EQ(usb.WriteBuf(longest.data(), CJadrUSB::kUsbMaxFrame), CJadrUSB::kUsbMaxFrame);
  EXPECT_EQ(OutputReport(drive).back(), longest.back());
  const auto tooLong = Frame(CJadrUSB::kUsbMaxFrame + 1);
  EXPECT_EQ(usb.WriteBuf(tooLong.data(), CJadrUSB::kUsbMaxFrame + 1), -1);
}

TEST_F(UsbTest, Mode129SortsRecordsIntoTheirRings) {
  const int drive = AddDrive(k129);
  ASSERT_EQ(usb.OpenUSB(), 0);
  // The device sends 128 bytes without a report number; the leading 00 in the log line below is
  // added on the receiving side.
  DeviceSends(drive, Record(0xDD, 7, {1, 2, 3, 4, 5, 6, 7}));
  BYTE got[126] = {};
  ASSERT_EQ(usb.ReadBuf(got, 7, 3000), 7);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[6], 7);
  EXPECT_TRUE(LogHas("USB IO_Read    (Len=129 Byte): 00 DD 07 01"));

  DeviceSends(drive, Record(0xCC, 5, {9, 8, 7, 6, 5}));
  ASSERT_EQ(usb.ReadOscBuf(got, 5, 3000), 5);
  EXPECT_EQ(got[4], 5);
  // The 0xCC record went to the oscilloscope ring alone and left nothing in the ordinary one.
  EXPECT_EQ(usb.GetBufLenth(), 0);

  // An unknown marker is logged and dropped; a length byte above 126 is cut.
  DeviceSends(drive, Record(0xAA, 3, {1, 1, 1}));
  std::vector<BYTE> full(126, 0x77);
  // The length byte claims 255, but a 128-byte record has room for 128 - 2 = 126 after its marker
  // and length.
  DeviceSends(drive, Record(0xDD, 0xFF, full));
  ASSERT_EQ(usb.ReadBuf(got, 126, 3000), 126);
  EXPECT_EQ(got[125], 0x77);
  // Records are handled in order, so the unknown one was already dealt with when the full one
  // arrived. An empty ring here proves that it was not stored.
  EXPECT_EQ(usb.ReadBuf(got, 1, 20), -1);
  EXPECT_TRUE(LogHas("USB 未知数据"));
  EXPECT_EQ(usb.GetOscBufLenth(), 0);
  EXPECT_EQ(usb.ReadOscBuf(got, 1, 10), -1);
  EXPECT_TRUE(LogHas("读接收示波器缓冲区数据超时"));
}

TEST_F(UsbTest, NumberedReportsAreReadWithTheirIdByte) {
  const int drive = AddDrive({128, 128, true});
  ASSERT_EQ(usb.OpenUSB(), 0);
  std::vector<BYTE> report = {0x01};
  const auto record = Record(0xDD, 3, {0xA1, 0xA2, 0xA3});
  // The id byte stands before the marker, so this report is 129 bytes long where an unnumbered one
  // has 128.
  report.insert(report.end(), record.begin(), record.end());
  DeviceSends(drive, report);
  BYTE got[3] = {};
  ASSERT_EQ(usb.ReadBuf(got, 3, 3000), 3);
  EXPECT_EQ(got[2], 0xA3);
}

TEST_F(UsbTest, Mode65SplitsEveryFrameOverTwoReports) {
  const int drive = AddDrive(k65);
  ASSERT_EQ(usb.OpenUSB(), 0);
  EXPECT_FALSE(usb.IsReport129Mode());
  EXPECT_EQ(usb.IsTavraLinker(), 1);

  // 70 bytes: bytes 0-61 in the first report, 62-69 from byte 1 of the second.
  const auto frame = Frame(70);
  EXPECT_EQ(usb.WriteBuf(frame.data(), 70), 70);
  const auto r1 = OutputReport(drive);
  const auto r2 = OutputReport(drive);
  ASSERT_EQ(r1.size(), 65u);
  ASSERT_EQ(r2.size(), 65u);
  EXPECT_EQ(r1[1], 0xDD);
  EXPECT_EQ(r1[2], 70);
  // The first report has room for 65 - 3 = 62 payload bytes. The second has no marker or length,
  // so its payload starts right after the report number.
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 62, r1.begin() + 3));
  EXPECT_EQ(r2[0], 0);
  EXPECT_TRUE(std::equal(frame.begin() + 62, frame.end(), r2.begin() + 1));
  EXPECT_TRUE(std::equal(r1.begin() + 9, r1.end(), r2.begin() + 9));  // the rest repeats the first
  EXPECT_TRUE(LogHas("USB IO_Write1  (Len= 65 Byte): 00 DD 46"));
  // 0x4E is frame byte 62, the first one that did not fit in the first report.
  EXPECT_TRUE(LogHas("USB IO_Write2  (Len= 65 Byte): 00 4E 4F"));
  // Each of the two reports raises its own write event, so one frame counts twice.
  EXPECT_TRUE(observer.WaitFor(&usb, IOCP_WRITE, 2));

  // 10 bytes still go as two reports, the second a copy of the first.
  const auto small = Frame(10);
  EXPECT_EQ(usb.WriteBuf(small.data(), 10), 10);
  const auto s1 = OutputReport(drive);
  const auto s2 = OutputReport(drive);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(s1[2], 10);
  // The limit is the same in both modes: 62 + 64 = 126 bytes.
  const auto tooLong = Frame(127);
  EXPECT_EQ(usb.WriteBuf(tooLong.data(), 127), -1);
}

TEST_F(UsbTest, Mode65PairsHalvesAndDropsWhatCannotPair) {
  const int drive = AddDrive(k65);
  ASSERT_EQ(usb.OpenUSB(), 0);
  const auto record = Record(0xDD, 7, {1, 2, 3, 4, 5, 6, 7});
  // The halves are told apart by their first byte: the marker opens the first, while the second
  // holds only padding here.
  const std::vector<BYTE> first(record.begin(), record.begin() + 64);
  const std::vector<BYTE> second(record.begin() + 64, record.end());  // starts 0x00: a second half
  BYTE got[8] = {};

  DeviceSends(drive, second);  // nothing held: dropped
  DeviceSends(drive, first);
  DeviceSends(drive, second);
  ASSERT_EQ(usb.ReadBuf(got, 7, 3000), 7);
  EXPECT_EQ(got[6], 7);
  EXPECT_TRUE(LogHas("USB IO_Read1    (Len= 65 Byte): 00 DD 07"));
  EXPECT_TRUE(LogHas("USB IO_Read2    (Len= 65 Byte): 00 00"));

  // Two first halves in a row: the second is dropped, the first stays held.
  const auto other = Record(0xDD, 2, {0xEE, 0xFF});
  DeviceSends(drive, first);
  DeviceSends(drive, std::vector<BYTE>(other.begin(), other.begin() + 64));
  DeviceSends(drive, second);
  ASSERT_EQ(usb.ReadBuf(got, 7, 3000), 7);
  EXPECT_EQ(got[0], 1);
  // Nothing is left over, so the dropped half did not become a record of its own.
  EXPECT_EQ(usb.ReadBuf(got, 1, 20), -1);

  // An oscilloscope record by halves.
  const auto osc = Record(0xCC, 3, {4, 5, 6});
  DeviceSends(drive, std::vector<BYTE>(osc.begin(), osc.begin() + 64));
  DeviceSends(drive, std::vector<BYTE>(osc.begin() + 64, osc.end()));
  ASSERT_EQ(usb.ReadOscBuf(got, 3, 3000), 3);
  EXPECT_EQ(got[2], 6);
}

TEST_F(UsbTest, EchoModeSendsThePayloadBackAsAFrame) {
  const int drive = AddDrive(k129);
  usb.SetTestEcho(true);
  ASSERT_EQ(usb.OpenUSB(), 0);
  DeviceSends(drive, Record(0xDD, 2, {0x31, 0x32}));
  const auto report = OutputReport(drive);
  ASSERT_EQ(report.size(), 129u);
  // The echo wraps the incoming record, not just its two payload bytes: the length is the maximum,
  // the record's own marker lands at 3 and its first payload byte at 5.
  EXPECT_EQ(report[2], CJadrUSB::kUsbMaxFrame);
  EXPECT_EQ(report[3], 0xDD);
  EXPECT_EQ(report[5], 0x31);
}

TEST_F(UsbTest, DeviceGoneEndsTheReadsAndTheLinkStillCloses) {
  const int drive = AddDrive(k129);
  ASSERT_EQ(usb.OpenUSB(), 0);
  ::shutdown(backend->PeerFd(drive), SHUT_RDWR);
  ASSERT_TRUE(observer.WaitFor(&usb, IOCP_PEER_CLOSED));
  // Closing must still succeed after the reading side has ended by itself.
  EXPECT_TRUE(usb.CloseInt());
}
