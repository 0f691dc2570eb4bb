// tagElecTagName: the decoded electronic nameplate of a drive found on a
// bus, as Nameplate's decoder (CTagInterface::GetTagName) and the automatic
// search fill it. The project code reads the three type texts, the station
// address and the module records, and never writes the record.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One module read from the nameplate, in reading order.
struct tagElecTagModule {
  std::int32_t nStation = 0;   // the module's bus address
  std::uint32_t nTypeKey = 0;  // nameplate bytes 14-15
  QString strTypeName;
  QString strModuleType;  // the module's text; compared with a module model's type text
  QString strText;        // the version text ("V2.10")
};

struct tagElecTagName {
  QString strKeyName;
  QString strKey;  // nameplate bytes 0-1
  QString strType1Name;
  QString strType1;  // level one (bytes 2-3): compared with the equipment text
  QString strType2Name;
  QString strType2;  // level two (byte 4): compared with the model text
  QString strType3Name;
  QString strType3;             // level three (byte 5): compared with the detail text
  std::int32_t nStation = 0;    // the drive's bus address
  std::uint32_t nTypeKey1 = 0;  // bytes 2-3
  std::uint32_t nTypeKey2 = 0;  // bytes 4-5
  std::vector<tagElecTagModule> modules;
};
