// CProjectLoader: loading a project file into the device database: the
// industry with its link and function tree, every device with its model,
// link, appendix, variables and modules, their definitions and data services;
// then the change log and the recent list. Names read from the file must be
// plain folder names (they name the nodes' folders beside the project file);
// any fault ends the load with 0 and an error line in the log.
#pragma once

#include <QString>

#include "industrysetup.h"
#include "nodeloader.h"
#include "projdata.h"

class CProjectLoader {
 public:
  CProjectLoader(CProjData& data, CNodeLoader& loader, CIndustrySetup& industry)
      : d_(data), loader_(loader), industry_(industry) {}

  // A path beginning with "./" or ".\" is relative to the program folder.
  int LoadProjFile(const QString& path);
  // Loads the most recent project of the recent list.
  int AutoLoadPrjFile();
  // Empties the project before a load.
  void CleaeIProjForLoad();

  // Keeps a serial address on a port the PC has, else moves it to the first
  // port present (no change without ports).
  static void RepairSerialPort(_Comm_Address_& address, const QStringList& ports);

 private:
  bool LoadIndustry(IXProjectQueryer* q);
  bool LoadDevice(IXProjectQueryer* q, const QString& name, const QString& kindText, const QString& idText);
  bool LoadModule(IXProjectQueryer* q, ISetDeviceInfo* set, const QString& device, int index);
  bool LoadVariables(IXProjectQueryer* q, ISetDeviceInfo* set, const QString& device, int moduleId, bool module);
  bool NodeFolderReady(const QString& name) const;
  bool Fail(const QString& why) const;

  CProjData& d_;
  CNodeLoader& loader_;
  CIndustrySetup& industry_;
};
