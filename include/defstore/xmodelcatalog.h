// IXModelCatalog and IXModuleQueryer: the readers of a product line's device
// catalogue ("device/<equipment>/DeviceInfoBoot.xml") and module catalogue
// ("device/<equipment>/Module/ModuleInfoBoot.xml"), made by
// IQueryerCreater::CreateModelCatalog and CreateModuleQueryer. After
// LoadFile, FindModel makes one model current; the Get... operations answer
// for it and give 0 (their records untouched) while none is current (schema:
// platform/defstore/SCHEMA.md, "Device and module catalogues").
#pragma once

#include <QString>
#include <vector>

#include "defstore/catalogrecords.h"
#include "defstore/devicerecords.h"
#include "defstore/queryercreater.h"

// What the two catalogues share.
class IXCatalogueModels : public IQueryer {
 public:
  // Loads a catalogue; 0 when it is missing or faulty (logged). No model is
  // current afterwards.
  virtual int LoadFile(const QString& path) = 0;
  // Makes the model's entry current: a device catalogue matches the model
  // and detail texts, a module catalogue the type and detail texts (exact).
  // 0 when the catalogue has no such entry.
  virtual int FindModel(const _DeviceModel* model) = 0;
  // Replaces the list by the version ranges of the current model.
  virtual int GetVersionInfo(std::vector<_DeviceVersionInfo_>* versions) = 0;
  // Replaces the list by the appendix entries of the current model.
  virtual int GetExAppendix(std::vector<_DeviceExAppendix_>* appendix) = 0;
  // The parameter numbers of the current model's variables.
  virtual int GetGlobalVarCount(int* count) = 0;
  virtual int GetGlobalVarAt(int index, QString* number) = 0;
};

class IXModelCatalog : public IXCatalogueModels {
 public:
  QueryerKind Kind() const override { return QueryerKind::DeviceCatalogue; }
  // How the current model is reached by default; 0 when it names no link.
  virtual int GetCommInfo(_CommDescription_* comm) = 0;
  // Replaces the list by the module models the current model may take.
  virtual int GetSelModelInfo(std::vector<_SelModelInfo>* list) = 0;
  // The window the current model's home page shows (the `home` attribute:
  // "modules" the device main interface, "kelq" the Kelq main interface,
  // "card" the device card); empty when the catalogue leaves it to the
  // device's kind.
  virtual int GetHomeWindow(QString* home) = 0;
};

class IXModuleQueryer : public IXCatalogueModels {
 public:
  QueryerKind Kind() const override { return QueryerKind::ModuleCatalogue; }
};
