// The protocol of a device's data service, chosen from two texts of its
// model record: the equipment (product-line folder) and the detail (model).
// Rows are tried in order and compared exactly (case-sensitive):
//
//   equipment                      detail                  protocol
//   "Elehydraulic_ProductLine"     anything but "RZ250"    1   servo
//   "Inv_ProductLine"              "TQ170" or "TQ210"      5   TQ170 oscilloscope
//   "Inv_ProductLine"              "TQ210Plus"             10  bus protocol, single drive
//   "Inv_ProductLine"              "TQ470"                 62  TQ470 line
//   "VivuZazudu_DEZir"             any                     9   module bus
//   "HighVoltageInv_ProductLine"   any                     6   (no service class)
//   "AutomobileEle_ProductLine"    any                     11  module bus over CAN
//
// Anything else has no protocol.
#pragma once

#include <QString>

namespace protocolchoice {

constexpr int kNoProtocol = -1;

int ChooseProtocol(const QString& equipment, const QString& detail);

}  // namespace protocolchoice
