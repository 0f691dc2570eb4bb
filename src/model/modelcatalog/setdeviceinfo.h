// CSetDeviceInfo: the update base of the write and industry accessors: the
// function-tree writes on a node found by device name and module id, and the
// device selection.
#pragma once

#include <QString>

#include "modelcatalog/funcqueryer.h"

class CDeviceStore;

class CSetDeviceInfo {
 public:
  explicit CSetDeviceInfo(CDeviceStore* store) : store_(store) {}

  // The node's tree takes the entry as its root; 1 once the tree is found.
  int SetRootFunction(const _FunctionInfo_& entry, const QString& device, int moduleId);
  int SetFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source, const QString& device, int moduleId);
  int AddFunction(const _FunctionInfo_& entry, const QString& device, int moduleId);
  // The named device becomes the one an empty name means (0 in industry mode).
  int SelectDevice(const QString& device);

 protected:
  CFuncQueryer* TreeOf(const QString& device, int moduleId);

  CDeviceStore* store_;
};
