// CNodeLoader: what every node of the device database loads from the
// installed definitions: its function tree (the entries with their pictures,
// page descriptions and rights), its root entry, its text table per language
// and, for devices and modules, its parameter set.
//
// Paths of a node (the device database computes them): the page-icon folder
// I, the function-information folder F with the tree "FunctionInfBoot.xml"
// and the rights "FuncLimit.xml", the language folder with one text file per
// language. An entry whose picture name is T gets I+T+"T.bmp", I+T+"L.bmp"
// and I+T+"S.ico"; its page description is F + page + ".xml". A node's root
// entry gets I+"DeviceIconT.bmp", I+"DeviceIconL.bmp" and I+"DeviceIconS.ico".
#pragma once

#include <QString>

#include "projdata.h"

class CNodeLoader {
 public:
  explicit CNodeLoader(CProjData& data) : d_(data) {}

  // The function tree of a device (module -1) or module with its root entry.
  int LoadNodeFunctions(int moduleId, const QString& device);
  // The same without the root entry.
  int ReloadNodeFunctions(int moduleId, const QString& device);
  // The parameter set of a device or module, with its variables bound to it.
  int LoadNodeFunCodes(int moduleId, const QString& device);
  // The industry's function tree, root entry and texts.
  int LoadIndustryFunctions();
  // Deciphers and reads a rights file into the record's rights table; null
  // (and an empty table) when it is missing or cannot be read.
  const std::vector<tagFuncLimitInfo>* ReadRightsFile(const QString& path);

 private:
  // The node-specific steps, so one walk serves devices, modules and the industry.
  struct Target;
  int LoadTree(const Target& t, bool withRoot);
  int LoadDeviceTree(int moduleId, const QString& device, bool withRoot);
  void CompleteEntry(_FunctionInfo_& e, const QString& iconFolder, const QString& infoFolder, int moduleId) const;

  CProjData& d_;
};
