// The records of the device database: what a node of the open project knows
// of its catalogue model, its named variables, appendices, versions, module
// groups, special applications and industry. They are plain values: the
// project loader fills them, the nodes keep copies, the accessors copy them in
// and out, and the windows read them. Nothing here is written to a file by
// the device database. Copying a record copies every field (text lists are
// QStringList values, so copies never share storage).
//
// Fields whose comment says "carried" have no meaning inside the device
// database: it keeps and copies them for the project loader and the windows.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "win/types.h"

class CFunCode;

// A text list that copies its texts (QStringList already does).
using CStringArrayEx = QStringList;

// The model record of a device or module node.
struct _DeviceModel {
  BYTE byFlag = 0;             // carried
  std::int32_t nValue = 0;     // carried (the project loader puts the node kind here)
  std::int32_t nModuleGroup = 0;  // group of a module within its device (_moduleGroupInfo)
  std::int32_t nUniqueId = 0;  // replaced by the node's unique id whenever the record is stored in a node
  double dLowVersion = 0.0;    // lowest version of the model's version range
  double dHighVersion = 0.0;   // highest version of the model's version range
  double dVersion = 0.0;       // the version
  QString strText;             // carried
  QString strEquipment;        // product-line folder of the catalogue; the parameter set's family key
  QString strModel;            // model name of the drive
  QString strDetail;           // detailed model: a device's folder below its equipment folder
  QString strType;             // module type: a module's folder below "Module"
  QString strVersion;          // version text: a module's definition folder suffix
  QString strFreeText;         // replaced by CDeviceInfo::SetText
  QString strAddress;          // bus address as decimal digits; its value becomes the node's bus address
  QString strFuncInfoVersion;  // suffix of a device's function-information folder
  QString strFuncCodeVersion;  // suffix of a device's function-code folder
  QString strGroupName = QStringLiteral("Default");  // module group name
  CStringArrayEx list1;        // carried
  CStringArrayEx list2;        // carried
};

// One named variable of a node (entries of its two variable lists).
struct _GlobalsVariable_ {
  BYTE byActive = 0;         // 1 active
  std::int32_t nValue1 = 0;  // carried
  std::int32_t nValue2 = 0;  // carried
  QString strText;           // the code number in the second list; empty in first-list entries the node makes
  // First list: a copy owned by the node. Second list: a code of the node's
  // parameter set, borrowed (null until bound).
  CFunCode* pFunCode = nullptr;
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

// A selected special application, carried.
struct _DeviceSelSPAppInfo_ {
  std::int32_t nValue = 0;
  QString strText1;
  QString strText2;
  QString strText3;
  std::array<CStringArrayEx, 5> lists;
};

// A named group of modules of a cascade device.
struct _moduleGroupInfo {
  std::int32_t nGroupId = 0;
  QString strGroupName;
  std::vector<std::int32_t> moduleIds;  // unique ids of the member modules
};

// A special-application device as the catalogue describes it; the node only
// keeps pointers to such records and never frees them.
struct _SpecailAppDeviceInfo {
  QString strFirstName;
  QString strSecondName;
  std::int32_t nValue = 0;  // carried
  CStringArrayEx texts;     // carried
};

// A special-application module, carried.
struct _SpecailAppModuleInfo_ {
  struct Entry {
    QString strText1;
    std::int32_t nValue1 = 0;
    std::int32_t nValue2 = 0;
    QString strText2;
  };
  std::array<std::int32_t, 3> values{};
  std::array<QString, 8> texts;
  std::vector<Entry> entries;
};

// The special-application record of a cascade device node; it owns its
// module records (a copy copies them).
struct _SpecialAppRecord {
  QString strText;
  std::array<std::int32_t, 3> values{};
  std::array<QString, 8> texts;
  std::vector<std::unique_ptr<_SpecailAppModuleInfo_>> modules;

  _SpecialAppRecord() = default;
  _SpecialAppRecord(const _SpecialAppRecord& o) : strText(o.strText), values(o.values), texts(o.texts) { CopyModules(o); }
  _SpecialAppRecord& operator=(const _SpecialAppRecord& o) {
    if (this != &o) {
      strText = o.strText;
      values = o.values;
      texts = o.texts;
      modules.clear();
      CopyModules(o);
    }
    return *this;
  }

 private:
  void CopyModules(const _SpecialAppRecord& o) {
    for (const auto& m : o.modules) modules.push_back(std::make_unique<_SpecailAppModuleInfo_>(*m));
  }
};

// The industry record of the project's industry node.
struct _IndustryRecord_ {
  BYTE byIndustryMode = 0;     // 1: the industry's link, data service and function tree serve every device
  QString strName;             // the industry name
  QString strIndustryFolder;   // first folder level below "IndustryApp"
  QString strAppFolder;        // second folder level below "IndustryApp"
  QString strText4;            // carried
  QString strText5;            // carried
  QString strFuncInfoVersion;  // suffix of the industry's function-information folder
  std::array<CStringArrayEx, 5> lists;  // carried; the first is emptied when the industry is reset
};

// The extension record of a node, carried.
struct _NodeExtInfo_ {
  struct SubA {
    std::array<std::int32_t, 4> values{};
    QString strText;
    std::array<CStringArrayEx, 3> lists;
  };
  struct SubB {
    std::int32_t nValue = 0;
    std::array<CStringArrayEx, 2> lists;
    QString strText;
  };
  std::int32_t nValue1 = 0;  // set to 0 when the industry is reset
  std::int32_t nValue2 = 0;
  QString strText1;
  std::int32_t nValue3 = 0;
  QString strText2;
  QString strText3;
  QString strText4;
  SubA subA;
  std::array<SubB, 2> subB;
};

// A model that the industry or a cascade device may take (an entry of the
// catalogues, filled by the project loader).
struct _SelModelInfo {
  BYTE byFlag = 0;
  std::int32_t nAutoCount = 0;  // instances to create automatically
  std::int32_t nValue = 0;
  std::int32_t nNodeKind = 0;   // node kind of the model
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
