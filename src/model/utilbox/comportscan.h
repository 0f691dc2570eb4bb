// CComPortScan: the serial ports present on this PC, named "COMn" as the
// workbench's link settings number them.
//
// Two sources, the same that the serial link uses to open a "COMn" port:
//  1. config/ports.ini of the program folder, section [Ports], keys COMn whose
//     value is a device path (COM3=/dev/pts/5); a mapped port is listed while
//     its device exists.
//  2. The kernel's serial devices in /sys/class/tty (entries with a device
//     behind them; an 8250-style port whose "type" is 0 has no UART and is
//     passed over), numbered by a fixed rule so that a port keeps its number:
//     ttyS<k> -> COM<k+1>, ttyUSB<k> -> COM<k+101>, ttyACM<k> -> COM<k+201>
//     for k from 0 to 99. Other kinds are listed only through the map.
// These are the serial link's own rules (portlayer/serialportmap.h), which
// UtilBox does not link: keep the two alike. A device that the map
//     already names, and a number that the map already uses, are not repeated.
// The list is in ascending port number.
#pragma once

#include <QString>
#include <QStringList>

class CComPortScan {
 public:
  static constexpr int kUsbBase = 100;   // ttyUSB<k> -> COM<k + 1 + kUsbBase>
  static constexpr int kAcmBase = 200;   // ttyACM<k> -> COM<k + 1 + kAcmBase>
  static constexpr int kRuleSpan = 100;  // ports per kind of the fixed rule

  CComPortScan();

  // Where the kernel's tty class and the device nodes are (tests point them
  // at a fake tree). Empty texts restore /sys/class/tty and /dev.
  void SetRoots(const QString& sysTtyFolder, const QString& devFolder);

  QStringList Scan() const;

  // The port number of a kernel device name by the fixed rule; 0 for none.
  static int NumberOfDevice(const QString& ttyName);
  // The number of a "COMn" text (any letter case); 0 when it is not one.
  static int NumberOfPortName(const QString& name);

 private:
  QString sysTty_;
  QString dev_;
};
