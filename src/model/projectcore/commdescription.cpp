/*
 * Derives a communication address from a link description, and packs that description into a
 * general extension record and back. The description holds lists of choices, and the derivation
 * picks one entry of each by a fixed rule. Storing and reading mirror each other field by field,
 * so a change to one needs the same change in the other.
 */
#include "projectcore/commdescription.h"

#include "numbertext.h"
#include "utilbox/iutilbox.h"
#include "win/singleton.h"

namespace {

constexpr std::int32_t kUsbPort = 1;                       // the one USB link
constexpr int kPortNumberOffset = 3;                       // "COM3": the number after "COM"
constexpr _ECanDevType kDefaultCanCard = CAN_DEV_USBCAN1;  // card type 3
constexpr std::int32_t kDefaultCanIndex = 0;
constexpr int kAdapterModelIndex = 3;  // the fourth adapter-model text
constexpr int kRateCountByte = 0;      // bytes of _CanBaudrate
constexpr int kRateTiming0Byte = 1;
constexpr int kRateTiming1Byte = 2;
constexpr int kSerialSub = 0;  // sub-records of the extension record
constexpr int kUsbSub = 1;

// The cast keeps the low eight bits of the parsed number.
BYTE HexByte(const QString& text) {
  return static_cast<BYTE>(CSingleton<CIUtilBox>::Instance()->TrunHexStringToDevNum(text.trimmed()));
}

}  // namespace

// Fields are written as they are found, so a false result leaves the address part-filled with
// those set before the missing list.
bool DeriveCommAddress(const _CommDescription_& desc, _Comm_Address_& a, bool withValue) {
  a.nType = desc.nType;
  a.strComText = desc.strName;
  if (withValue) a.nComValue = desc.nValue;
  switch (desc.nType) {
    case kCommDescSerial:
      if (desc.ports.isEmpty()) return false;
      // "COM12" without its first three characters gives port 12. The port is the first of its
      // list, while the baud rate is the last.
      a.nComPort = numbertext::Int(desc.ports.first().mid(kPortNumberOffset));
      if (desc.bauds.isEmpty()) return false;
      a.nBaudRate = numbertext::Int(desc.bauds.last());
      a.strComText2 = desc.strFormat;
      return true;
    case kCommDescUsb:
      a.nComPort = kUsbPort;
      if (desc.usbAddresses.isEmpty()) return false;
      // For a USB link the baud rate field carries the USB address.
      a.nBaudRate = numbertext::Int(desc.usbAddresses.last());
      a.strComText2 = desc.strUsbText;
      return true;
    case kCommDescCan:
      if (desc.canBitRates.isEmpty()) return false;
      a.canBaudrate.nRateKbps = numbertext::Int(desc.canBitRates.last());
      a.strComText2 = desc.strCanAdapter;
      a.eCanDevType = kDefaultCanCard;
      a.nCanDevIndex = kDefaultCanIndex;
      a.canBaudrate.bytes[kRateCountByte] = desc.byCanCount;
      a.nNode = desc.nCanNode;
      // The catalogues give four adapter models and the timings the count
      // asks for; a shorter list leaves its field as it was.
      if (desc.canAdapterModels.size() > kAdapterModelIndex)
        a.strCanModel = desc.canAdapterModels.at(kAdapterModelIndex);
      // The second timing needs both a count above 1 and a second text; the first is taken
      // whenever there is one, whatever the count.
      if (desc.byCanCount > 1 && desc.canTimings.size() > 1)
        a.canBaudrate.bytes[kRateTiming1Byte] = HexByte(desc.canTimings.at(1));
      if (!desc.canTimings.isEmpty()) a.canBaudrate.bytes[kRateTiming0Byte] = HexByte(desc.canTimings.first());
      return true;
    // Other link types have no lists to choose from: type, name and, if asked for, value are
    // enough.
    default: return true;
  }
}

// The serial lists go to subB[0], the USB ones to subB[1] and the CAN ones to subA, so the three
// link types do not overwrite each other.
void StoreCommDescription(const _CommDescription_& d, _NodeExtInfo_& ext) {
  ext.nValue1 = d.nType;
  ext.nValue2 = d.nValue;
  ext.strText1 = d.strName;
  ext.subB[kSerialSub].lists[0] = d.ports;
  ext.subB[kSerialSub].lists[1] = d.bauds;
  ext.subB[kSerialSub].strText = d.strFormat;
  ext.subB[kUsbSub].lists[0] = d.usbAddresses;
  ext.subB[kUsbSub].strText = d.strUsbText;
  ext.subA.values[0] = d.byCanCount;
  ext.subA.values[1] = d.nCanNode;
  ext.subA.strText = d.strCanAdapter;
  ext.subA.lists[0] = d.canBitRates;
  ext.subA.lists[1] = d.canTimings;
  ext.subA.lists[2] = d.canAdapterModels;
}

_CommDescription_ ReadCommDescription(const _NodeExtInfo_& ext) {
  _CommDescription_ d;
  d.nType = ext.nValue1;
  d.nValue = ext.nValue2;
  d.strName = ext.strText1;
  d.ports = ext.subB[kSerialSub].lists[0];
  d.bauds = ext.subB[kSerialSub].lists[1];
  d.strFormat = ext.subB[kSerialSub].strText;
  d.usbAddresses = ext.subB[kUsbSub].lists[0];
  d.strUsbText = ext.subB[kUsbSub].strText;
  // The count was widened when stored and is narrowed back to its byte here.
  d.byCanCount = static_cast<std::uint8_t>(ext.subA.values[0]);
  d.nCanNode = ext.subA.values[1];
  d.strCanAdapter = ext.subA.strText;
  d.canBitRates = ext.subA.lists[0];
  d.canTimings = ext.subA.lists[1];
  d.canAdapterModels = ext.subA.lists[2];
  return d;
}
