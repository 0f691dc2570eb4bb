/*
 * Checks the default values of an address and the rule by which IsSameLink decides that two
 * addresses mean the same link. Small builders fill in the fields of one link type, and a table
 * pairs addresses with the expected answer. A last check changes CAN fields that must not count.
 */
#include "portlayer/commaddress.h"

#include <gtest/gtest.h>

namespace {

_Comm_Address_ Serial(int port, int baud) {
  _Comm_Address_ a;
  a.nType = COMM_TYPE_SERIAL;
  a.nComPort = port;
  a.nBaudRate = baud;
  return a;
}
_Comm_Address_ Tcp(const char* ip, int port) {
  _Comm_Address_ a;
  a.nType = COMM_TYPE_TCP;
  a.tcpAddr.strIP = ip;
  a.tcpAddr.nPort = port;
  return a;
}
// The timing values go to indexes 1 and 2 of the rate bytes, the two that the comparison looks at;
// indexes 0 and 3 keep their defaults.
_Comm_Address_ Can(int type, int dev, int chan, BYTE t0, BYTE t1, int kbps) {
  _Comm_Address_ a;
  a.nType = COMM_TYPE_CAN;
  a.eCanDevType = static_cast<_ECanDevType>(type);
  a.nCanDevIndex = dev;
  a.nCanChannel = chan;
  a.canBaudrate.nRateKbps = kbps;
  a.canBaudrate.bytes[1] = t0;
  a.canBaudrate.bytes[2] = t1;
  return a;
}

}  // namespace

// The builders above set only some of the fields, so the other addresses in these tests rest on
// such defaults.
TEST(CommAddress, ConstructorDefaults) {
  _Comm_Address_ a;
  EXPECT_EQ(a.nDataBits, 8);
  EXPECT_EQ(a.nParity, 0);
  EXPECT_EQ(a.nStopBits, 0);
  EXPECT_EQ(a.eCanDevType, 3);
  EXPECT_EQ(a.nNode, 127);
  EXPECT_TRUE(a.strComText.isEmpty());
  EXPECT_TRUE(a.tcpAddr.strIP.isEmpty());
}

TEST(CommAddress, IsSameLinkTable) {
  _Comm_Address_ usbA;
  usbA.nType = COMM_TYPE_USB;
  _Comm_Address_ usbB = usbA;
  // These fields belong to serial and TCP links. They differ from usbA on purpose, to show that a
  // USB comparison ignores them.
  usbB.nComPort = 9;
  usbB.tcpAddr.strIP = "10.0.0.1";
  _Comm_Address_ other1, other2;
  // The two are equal in every field, so a false result can come only from the type being one the
  // comparison does not know.
  other1.nType = other2.nType = 9;
  _Comm_Address_ com3Parity = Serial(3, 19200);
  com3Parity.nParity = 2;
  com3Parity.nDataBits = 7;
  com3Parity.nStopBits = 1;

  // In the TCP row, 65536 + 502 = 66038 has 502 in its low 16 bits, so the ports count as equal.
  // In the CAN rows, 500 against 250 kbit/s still matches because the timing bytes agree, while
  // 0x00 against 0x01 in the first timing byte does not.
  struct Case {
    const char* what;
    _Comm_Address_ pooled, wanted;
    bool same;
  } cases[] = {
      {"same port and baud", Serial(3, 19200), Serial(3, 19200), true},
      {"line settings do not count", Serial(3, 19200), com3Parity, true},
      {"another baud is another link", Serial(3, 19200), Serial(3, 115200), false},
      {"another port", Serial(3, 19200), Serial(4, 19200), false},
      {"serial never matches USB", usbA, Serial(3, 19200), false},
      {"USB matches whatever it holds", usbA, usbB, true},
      {"TCP port compared in 16 bits", Tcp("192.168.1.5", 502), Tcp("192.168.1.5", 65536 + 502), true},
      {"TCP other address", Tcp("192.168.1.5", 502), Tcp("192.168.1.6", 502), false},
      {"TCP other port", Tcp("192.168.1.5", 502), Tcp("192.168.1.5", 503), false},
      {"CAN timing bytes count, kbit/s not", Can(4, 0, 1, 0x00, 0x1C, 500), Can(4, 0, 1, 0x00, 0x1C, 250), true},
      {"CAN other timing", Can(4, 0, 1, 0x00, 0x1C, 500), Can(4, 0, 1, 0x01, 0x1C, 500), false},
      {"CAN other channel", Can(4, 0, 1, 0x00, 0x1C, 500), Can(4, 0, 0, 0x00, 0x1C, 500), false},
      {"CAN other device index", Can(4, 0, 1, 0x00, 0x1C, 500), Can(4, 1, 1, 0x00, 0x1C, 500), false},
      {"CAN other adapter type", Can(4, 0, 1, 0x00, 0x1C, 500), Can(3, 0, 1, 0x00, 0x1C, 500), false},
      {"unknown types never", other1, other2, false},
  };
  // EXPECT_EQ goes on after a failure, so one run reports all wrong rows, each with its label.
  for (const Case& c : cases) EXPECT_EQ(IsSameLink(c.pooled, c.wanted), c.same) << c.what;
  // The node and the first and last rate bytes do not count either.
  _Comm_Address_ a = Can(4, 0, 1, 0x00, 0x1C, 500), b = a;
  // All three changes are made before the one check: if any of them counted, the result would be
  // false.
  b.nNode = 5;
  b.canBaudrate.bytes[0] = 9;
  b.canBaudrate.bytes[3] = 9;
  EXPECT_TRUE(IsSameLink(a, b));
}
