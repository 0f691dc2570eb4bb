// CGetDeviceInfo: the lookup base of the accessors. It finds a node's
// function-page tree by device name and module id, or by a name path, and
// runs the tree searches on it.
#pragma once

#include <QString>
#include <QStringList>

#include "modelcatalog/funcqueryer.h"

class CDeviceStore;

class CGetDeviceInfo {
 public:
  explicit CGetDeviceInfo(CDeviceStore* store) : store_(store) {}

  int GetFunctionNodeAtName(QStringList* namePath, _FunctionInfo_& out);
  FunctionList* GetFunctionAtName(QStringList* namePath);
  int GetFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out, const QString& device, int moduleId);
  FunctionList* GetChildFunctionsById(int functionId, const QString& device, int moduleId);
  int GetFunctionById(int functionId, _FunctionInfo_& out, const QString& device, int moduleId);
  int GetRootFunctionInfo(_FunctionInfo_& out, const QString& device, int moduleId);
  std::vector<std::vector<QString>>* GetNodeRefList(const QString& device, int moduleId);
  FunctionList* GetFunctionsAtName(const QString& name, const QString& device, int moduleId);
  FunctionList* GetChildFunctionsByKey(int keyLow, int keyHigh, int& index, const QString& device, int moduleId);
  FunctionList* GetFunctionsAtIndexPath(const int* indexPath, const QString& device);
  int GetFunctionPages(unsigned depth, PageList& out, const QString& device, int moduleId);

 protected:
  // The tree of the node (device, module id); null when there is no such node.
  CFuncQueryer* TreeOf(const QString& device, int moduleId);
  // The tree a name path names; the device and module names are removed from
  // the path (see IGetDeviceInfo::GetFunctionNodeAtName).
  CFuncQueryer* TreeOfNamePath(QStringList* namePath);

  CDeviceStore* store_;
};
