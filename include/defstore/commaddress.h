// _Comm_Address_: how a device names its link (serial port, TCP peer, the USB
// link or a CAN adapter channel). Built by the link settings, kept by the device
// database, read from and written to project files by DefStore's project
// queryers, and copied by value; the port layer opens links from it
// (include/portlayer/commaddress.h, which also compares addresses).
#pragma once

#include <QString>
#include <cstdint>

#include "win/types.h"

// Link kinds of an address (_Comm_Address_::nType).
enum : std::int32_t {
  COMM_TYPE_SERIAL = 1,
  COMM_TYPE_TCP = 2,
  COMM_TYPE_USB = 3,
  COMM_TYPE_CAN = 4,
};

// Device type of a CAN adapter, as the adapter library numbers its models.
enum _ECanDevType : std::int32_t {
  CAN_DEV_PCI5121 = 1,
  CAN_DEV_PCI9810 = 2,
  CAN_DEV_USBCAN1 = 3,  // default of a new address
  CAN_DEV_USBCAN2 = 4,
};

// A CAN bit rate: the rate in kbit/s and four bytes of which the second and the
// third are the adapter's bus-timing registers 0 and 1.
struct _CanBaudrate {
  std::int32_t nRateKbps = 0;
  BYTE bytes[4] = {0, 0, 0, 0};

  BYTE Timing0() const { return bytes[1]; }
  BYTE Timing1() const { return bytes[2]; }
};

// The TCP part of an address.
struct _TcpAddress_ {
  QString strIP;  // dotted IPv4 address
  std::int32_t nPort = 0;
  QString strText;  // kept for the settings; the links do not read it
  std::int32_t nValue = 0;
};

struct _Comm_Address_ {
  std::int32_t nType = 0;  // COMM_TYPE_*

  // Serial part.
  QString strComText;          // kept for the settings; the links do not read it
  std::int32_t nComValue = 0;  // kept for the settings
  QString strComText2;         // kept for the settings
  std::int32_t nComPort = 0;   // n of "COMn"
  std::int32_t nBaudRate = 0;
  std::int32_t nDataBits = 8;
  std::int32_t nParity = 0;
  std::int32_t nStopBits = 0;

  // TCP part.
  _TcpAddress_ tcpAddr;

  // CAN part.
  _ECanDevType eCanDevType = CAN_DEV_USBCAN1;
  QString strCanModel;
  std::int32_t nCanDevIndex = 0;
  std::int32_t nCanChannel = 0;
  _CanBaudrate canBaudrate;

  std::int32_t nNode = 127;  // the PC's own node number on a CAN bus
};
