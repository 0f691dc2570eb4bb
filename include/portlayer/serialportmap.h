// CSerialPortMap: which device a serial port number "COMn" opens.
//
//  1. An override set in this process (SetOverride; tools and tests, for
//     example a simulated drive's pseudo-terminal).
//  2. config/ports.ini of the program folder, section [Ports], key COMn, value
//     a device path ("COM3=/dev/ttyUSB0", "COM7=/dev/pts/5").
//  3. Otherwise the fixed rule that also numbers the port list of the link
//     settings: COM<k+1> is /dev/ttyS<k>, COM<k+101> is /dev/ttyUSB<k>,
//     COM<k+201> is /dev/ttyACM<k>. A number outside these ranges has no
//     device unless the map names one.
// The serial link opens only terminal devices, so a path that names anything
// else fails to open.
#pragma once

#include <QString>

class CSerialPortMap {
 public:
  static constexpr int kUsbBase = 100;   // ttyUSB<k> is COM<k + 1 + kUsbBase>
  static constexpr int kAcmBase = 200;   // ttyACM<k> is COM<k + 1 + kAcmBase>
  static constexpr int kRuleSpan = 100;  // ports per kind of the fixed rule

  // The device path of COM<port>; empty when the port has none.
  static QString DevicePath(int port);
  // The device path by the fixed rule alone; empty outside its ranges.
  static QString RulePath(int port);

  // Names `path` as COM<port> for this process (before the ports file); an
  // empty path removes the override.
  static void SetOverride(int port, const QString& path);
  static void ClearOverrides();
};
