// The records of the device database: what a node of the open project knows
// of its catalogue model, its named variables, appendices, versions, module
// groups, special applications and industry. They are plain values: the
// project loader fills them, the nodes keep copies, the accessors copy them in
// and out, and the windows read them. Nothing here is written to a file by
// the device database. Copying a record copies every field (text lists are
// QStringList values, so copies never share storage). The records that
// DefStore's catalogue and project queryers fill (the model, appendix,
// version, module-group, industry and selectable-model records) are in
// include/defstore/devicerecords.h, included here.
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

#include "defstore/devicerecords.h"
#include "win/types.h"

class CFunCode;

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

// A selected special application, carried.
struct _DeviceSelSPAppInfo_ {
  std::int32_t nValue = 0;
  QString strText1;
  QString strText2;
  QString strText3;
  std::array<CStringArrayEx, 5> lists;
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
  _SpecialAppRecord(const _SpecialAppRecord& o) : strText(o.strText), values(o.values), texts(o.texts) {
    CopyModules(o);
  }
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
