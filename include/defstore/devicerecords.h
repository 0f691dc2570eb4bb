// The records of the device database that DefStore's catalogue and project
// queryers fill and take: a node's catalogue model, appendices, versions,
// module groups, industry and the models a catalogue offers. The device
// database (include/modelcatalog/devicerecords.h) keeps copies of them in its
// nodes. They are plain values: copying a record copies every field (text
// lists are QStringList values, so copies never share storage).
//
// Fields whose comment says "carried" have no meaning inside the device
// database: it keeps and copies them for the project loader and the windows.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "win/types.h"

// A text list that copies its texts (QStringList already does).
using CStringArrayEx = QStringList;

// The model record of a device or module node.
struct _DeviceModel {
  BYTE byFlag = 0;                // carried
  std::int32_t nValue = 0;        // carried (the project loader puts the node kind here)
  std::int32_t nModuleGroup = 0;  // group of a module within its device (_moduleGroupInfo)
  std::int32_t nUniqueId = 0;     // replaced by the node's unique id whenever the record is stored in a node
  double dLowVersion = 0.0;       // lowest version of the model's version range
  double dHighVersion = 0.0;      // highest version of the model's version range
  double dVersion = 0.0;          // the version
  QString strText;                // carried
  QString strEquipment;           // product-line folder of the catalogue; the parameter set's family key
  QString strModel;               // model name of the drive
  QString strDetail;              // detailed model: a device's folder below its equipment folder
  QString strType;                // module type: a module's folder below "Module"
  QString strVersion;             // version text: a module's definition folder suffix
  QString strFreeText;            // replaced by CDeviceInfo::SetText
  QString strAddress;             // bus address as decimal digits; its value becomes the node's bus address
  QString strFuncInfoVersion;     // suffix of a device's function-information folder
  QString strFuncCodeVersion;     // suffix of a device's function-code folder
  QString strGroupName = QStringLiteral("Default");  // module group name
  CStringArrayEx list1;                              // carried
  CStringArrayEx list2;                              // carried
};

// One appendix entry: three texts, carried.
struct _ExAppendixInfo_ {
  QString strText1;
  QString strText2;
  QString strText3;
};

// One device appendix entry, carried.
struct _DeviceExAppendix_ {
  std::int32_t nValue = 0;
  QString strText1;
  QString strText2;
  CStringArrayEx list;
};

// One version range of a device or module model.
struct _DeviceVersionInfo_ {
  double dLowVersion = 0.0;
  double dHighVersion = 0.0;
  double dVersion = 0.0;
  std::int32_t nValue1 = 0;  // carried
  QString strVersion;        // version text
  CStringArrayEx list1;
  CStringArrayEx list2;
  QString strFuncCodeVersion;
  QString strFuncInfoVersion;
  std::int32_t nValue2 = 0;  // carried
};

// A named group of modules of a cascade device.
struct _moduleGroupInfo {
  std::int32_t nGroupId = 0;
  QString strGroupName;
  std::vector<std::int32_t> moduleIds;  // unique ids of the member modules
};

// The industry record of the project's industry node.
struct _IndustryRecord_ {
  BYTE byIndustryMode = 0;              // 1: the industry's link, data service and function tree serve every device
  QString strName;                      // the industry name
  QString strIndustryFolder;            // first folder level below "IndustryApp"
  QString strAppFolder;                 // second folder level below "IndustryApp"
  QString strText4;                     // carried
  QString strText5;                     // carried
  QString strFuncInfoVersion;           // suffix of the industry's function-information folder
  std::array<CStringArrayEx, 5> lists;  // carried; the first is emptied when the industry is reset
};

// A model that the industry or a cascade device may take (an entry of the
// catalogues, filled by the project loader).
struct _SelModelInfo {
  BYTE byFlag = 0;
  std::int32_t nAutoCount = 0;  // instances to create automatically
  std::int32_t nValue = 0;
  std::int32_t nNodeKind = 0;  // node kind of the model
  QString strDefaultAddress;
  QString strType;
  QString strDetail;
  QString strCatalogueText;
  QString strEquipment;
  QString strModel;
  QString strLowVersion;
  QString strVersion;
  QString strDisplayText;
  QString strPicturePath;
};
