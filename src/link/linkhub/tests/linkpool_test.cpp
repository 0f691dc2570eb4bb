#include <gtest/gtest.h>

#include "busadapter/zlgcan.h"
#include "controlcan/canchannelmap.h"
#include "drivesim/drivesim.h"
#include "linkhub/linkpool.h"
#include "portlayer/jadrcom.h"
#include "portlayer/jadriobase.h"
#include "portlayer/serialportmap.h"

namespace {

_Comm_Address_ CanAddress(int device, int channel, BYTE timing0, BYTE timing1) {
  _Comm_Address_ a;
  a.nType = COMM_TYPE_CAN;
  a.eCanDevType = CAN_DEV_USBCAN2;
  a.nCanDevIndex = device;
  a.nCanChannel = channel;
  a.canBaudrate.nRateKbps = 500;
  a.canBaudrate.bytes[1] = timing0;
  a.canBaudrate.bytes[2] = timing1;
  return a;
}

TEST(LinkPool, AddressesNamingOneLinkShareIt) {
  CLinkPool pool;
  const _Comm_Address_ a = CanAddress(0, 0, 0x00, 0x1C);
  _Comm_Address_ sameLink = a;
  sameLink.nNode = 5;                    // the node and
  sameLink.canBaudrate.nRateKbps = 250;  // the kbit/s figure do not name the link
  CJadrIOBase* link = pool.FindOrCreateLink(a);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetIOObjType(), IOOBJ_CAN);
  EXPECT_FALSE(link->GetIntState());  // created unopened
  EXPECT_EQ(pool.FindOrCreateLink(sameLink), link);
  EXPECT_EQ(pool.LinkCount(), 1u);

  EXPECT_NE(pool.FindOrCreateLink(CanAddress(0, 0, 0x01, 0x1C)), link);  // other bus timing
  EXPECT_NE(pool.FindOrCreateLink(CanAddress(0, 1, 0x00, 0x1C)), link);  // other channel
  EXPECT_EQ(pool.LinkCount(), 3u);
  EXPECT_EQ(pool.FindOrCreateLink(a), link);  // the first match still wins
}

_Comm_Address_ SerialAddress(int port, int baud) {
  _Comm_Address_ a;
  a.nType = COMM_TYPE_SERIAL;
  a.nComPort = port;
  a.nBaudRate = baud;
  return a;
}

TEST(LinkPool, SerialLinksAreSharedByPortAndBaud) {
  drivesim::CDriveSim drive;
  ASSERT_TRUE(drive.Start());
  constexpr int kPort = 3;
  CSerialPortMap::SetOverride(kPort, drive.PtyPath());
  const LinkTimings quick{0, 0};  // the links close without the settle time
  CLinkPool pool;
  _Comm_Address_ first = SerialAddress(kPort, 19200);
  _Comm_Address_ second = first;
  second.nDataBits = 7;  // data bits, parity and stop bits do not name the link
  second.nParity = 2;
  CJadrIOBase* link = pool.FindOrCreateLink(first, quick);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetIOObjType(), IOOBJ_COM);
  EXPECT_EQ(pool.FindOrCreateLink(second), link);
  CJadrIOBase* faster = pool.FindOrCreateLink(SerialAddress(kPort, 115200), quick);
  ASSERT_NE(faster, nullptr);
  EXPECT_NE(faster, link);
  EXPECT_NE(pool.FindOrCreateLink(SerialAddress(4, 19200)), link);

  // The same port through two link objects: the second open fails while the first holds it.
  ASSERT_EQ(link->OpenCom(kPort, 19200, 8, 0, 2), 0);
  EXPECT_EQ(faster->OpenCom(kPort, 115200, 8, 0, 2), -1);
  link->AttachDataSrv();
  link->DetachDataSrv();
  EXPECT_FALSE(link->GetIntState());
  EXPECT_EQ(faster->OpenCom(kPort, 115200, 8, 0, 2), 0);
  EXPECT_TRUE(faster->CloseInt());
  CSerialPortMap::ClearOverrides();
}

TEST(LinkPool, TcpAddressesCompareTheirPortIn16Bits) {
  CLinkPool pool;
  _Comm_Address_ a;
  a.nType = COMM_TYPE_TCP;
  a.tcpAddr.strIP = "192.168.1.10";
  a.tcpAddr.nPort = 502;
  _Comm_Address_ b = a;
  b.tcpAddr.nPort = 65536 + 502;
  CJadrIOBase* link = pool.FindOrCreateLink(a);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(pool.FindOrCreateLink(b), link);
  EXPECT_FALSE(link->GetIntState());
  b.tcpAddr.strIP = "192.168.1.11";
  EXPECT_NE(pool.FindOrCreateLink(b), link);
  // A serial address with the same numbers never matches a TCP link.
  EXPECT_NE(pool.FindOrCreateLink(SerialAddress(502, 0)), link);
}

TEST(LinkPool, ThereIsOneUsbLink) {
  CLinkPool pool;
  _Comm_Address_ usb;
  usb.nType = COMM_TYPE_USB;
  CJadrIOBase* link = pool.FindOrCreateLink(usb);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetIOObjType(), IOOBJ_USB);
  _Comm_Address_ other = usb;  // whatever else it holds
  other.nComPort = 9;
  other.nBaudRate = 9600;
  other.tcpAddr.strIP = "10.0.0.1";
  EXPECT_EQ(pool.FindOrCreateLink(other), link);
  EXPECT_NE(pool.FindOrCreateLink(SerialAddress(0, 0)), link);  // a serial address never matches it
  EXPECT_EQ(pool.LinkCount(), 2u);
}

TEST(LinkPool, AddressesWithoutALinkKindGetNone) {
  CLinkPool pool;
  _Comm_Address_ a;
  a.nType = 7;
  EXPECT_EQ(pool.FindOrCreateLink(a), nullptr);
  a.nType = 0;
  EXPECT_EQ(pool.FindOrCreateLink(a), nullptr);
  EXPECT_EQ(pool.LinkCount(), 0u);
}

TEST(LinkPool, TheProcessPoolIsOne) {
  const _Comm_Address_ a = CanAddress(3, 0, 0x00, 0x14);
  CJadrIOBase* link = FindOrCreateLink(a);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(CLinkPool::Instance()->FindOrCreateLink(a), link);
}

// A pooled link stays open while any data service is attached and closes when
// the last one leaves; the next connect opens the same object again.
TEST(LinkPool, AttachCountClosesTheSharedLinkAtZero) {
  controlcan::SetChannelInterface(CAN_DEV_USBCAN2, 6, 0, "loopback-pool");
  CLinkPool pool;
  _Comm_Address_ a = CanAddress(6, 0, 0x00, 0x1C);
  CJadrIOBase* link = pool.FindOrCreateLink(a);
  ASSERT_NE(link, nullptr);
  auto open = [&] {
    return link->OpenCan(a.eCanDevType, static_cast<unsigned>(a.nCanDevIndex), static_cast<unsigned>(a.nCanChannel),
                         a.canBaudrate, a.nNode);
  };
  ASSERT_EQ(open(), 0);
  link->AttachDataSrv();
  link->AttachDataSrv();
  link->DetachDataSrv();
  EXPECT_TRUE(link->GetIntState());
  EXPECT_EQ(link->GetAttachCount(), 1);
  link->DetachDataSrv();
  EXPECT_FALSE(link->GetIntState());
  EXPECT_EQ(link->GetAttachCount(), 0);
  link->DetachDataSrv();
  EXPECT_EQ(link->GetAttachCount(), 0);

  EXPECT_EQ(pool.FindOrCreateLink(a), link);
  ASSERT_EQ(open(), 0);
  EXPECT_TRUE(link->GetIntState());
  link->AttachDataSrv();
  link->DetachDataSrv();
  EXPECT_FALSE(link->GetIntState());
  controlcan::ClearChannelInterfaces();
}

}  // namespace
