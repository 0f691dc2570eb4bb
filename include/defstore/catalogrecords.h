// The records of the installed catalogues, as DefStore's catalogue queryers
// fill them and CLogicManage hands them out:
//
//   device/EquipIntroduction/EquipmentBoot.xml  the equipment list   (_EquipmentInfo_)
//   device/EquipIntroduction/ModuleBoot.xml     the module list      (_EquipmentInfo_)
//   device/IndustryApp/IndustryBoot.xml         the industry list    (_IndustryEquipBoot_)
//   device/<equipment>/DeviceInfoBoot.xml       a family's models    (IXModelCatalog)
//   device/<equipment>/Module/ModuleInfoBoot.xml  its module models  (IXModuleQueryer)
//   device/IndustryApp/<key>/IndustryInfo.xml   one industry         (IXIndustryQueryer)
//
// The boot lists are three levels deep: a product line (equipment), its
// series (models) and the detailed models of a series. Each level has a key
// (the folder or model name the device database uses), a title and a
// description that arrive as TextBank text numbers and a picture name; after
// CLogicManage::LoadSoftwaveCollectInfo the titles and descriptions are the
// texts of those numbers and the pictures full paths (see logicmanage.h).
//
// Plain values: copying a record copies everything below it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One detailed model of a series.
struct _DeviceBasicInfo_ {
  std::int32_t nId = 0;
  std::int32_t nMade = 1;  // 1 when made
  QString strText;         // carried
  QString strKey;          // the detail text of the model (a device's folder below its equipment folder)
  QString strTitle;        // a text number; after loading, the display name
  QString strPicture;      // a picture name; after loading, the full picture path
  QString strCatalogue;    // the catalogue text of the model
  QStringList versions;    // version texts, lowest first
};

// One series (model) of a product line.
struct _DeviceSeriesInfo_ {
  std::int32_t nId = 0;
  QString strText;         // carried
  QString strKey;          // the model text
  QString strTitle;        // a text number; after loading, the display name
  QString strPicture;      // a picture name; after loading, the full picture path
  QString strDescription;  // a text number; after loading, the description
  std::vector<_DeviceBasicInfo_> models;
};

// One product line (equipment) of the equipment or module list.
struct _EquipmentInfo_ {
  std::int32_t nId = 0;
  QString strText;         // carried
  QString strKey;          // the equipment text (the product line's folder under device/)
  QString strTitle;        // a text number; after loading, the display name
  QString strPicture;      // a picture name; after loading, the full picture path
  QString strDescription;  // a text number; after loading, the description
  std::vector<_DeviceSeriesInfo_> series;
};

// One product line of an industry.
struct _IndustryProductLine_ {
  std::int32_t nId = 0;
  QString strTitle;        // a text number; after loading, the display name
  QString strText;         // carried
  QString strKey;          // the product-line key (the industry's folder below its industry key)
  QString strDescription;  // a text number; after loading, the description
  QString strPicture;      // a picture name; after loading, the full picture path
};

// One industry of the industry list.
struct _IndustryEquipBoot_ {
  std::int32_t nId = 0;
  QString strTitle;        // a text number; after loading, the display name
  QString strText;         // carried
  QString strKey;          // the industry key (its folder under device/IndustryApp/)
  QString strDescription;  // a text number; after loading, the description
  QString strPicture;      // a picture name; after loading, the full picture path
  std::vector<_IndustryProductLine_> productLines;
};

// Link types of a communication description (the _Comm_Address_ types).
enum : std::int32_t {
  kCommDescSerial = 1,
  kCommDescTcp = 2,
  kCommDescUsb = 3,
  kCommDescCan = 4,
};

// How a catalogue model (or an industry) is reached by default: the link
// type, a name, and per type the lists a new address is derived from.
struct _CommDescription_ {
  std::int32_t nType = 0;   // kCommDesc*
  QString strName;          // becomes the address's first text
  std::int32_t nValue = 0;  // becomes the 32-bit number after the first text (industries)
  // Serial.
  QStringList ports;  // "COM1" ...; replaced by the PC's ports when an address is derived
  QStringList bauds;  // decimal; the last one is the default
  QString strFormat;  // frame format text ("8-N-2"); the address's second text
  // USB.
  QStringList usbAddresses;  // decimal; the last one is the default
  QString strUsbText;        // the address's second text
  // CAN.
  std::uint8_t byCanCount = 0;   // 2: two bus-timing registers are given
  std::int32_t nCanNode = 127;   // the PC's node number
  QString strCanAdapter;         // the address's second text
  QStringList canBitRates;       // kbit/s, decimal; the last one is the default
  QStringList canTimings;        // hexadecimal bus-timing registers 0 and 1
  QStringList canAdapterModels;  // at least four; the fourth is the adapter model
};
