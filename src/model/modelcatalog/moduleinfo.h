// CModuleInfo: a module node inside a cascade device. Its definitions lie
// below "<equipment>/Module/<module type>/<detail>/" of the device folder, and
// its version text names both its function-code and function-information
// folders. A module has no help files of its own.
#pragma once

#include "deviceinfo.h"

class CModuleInfo : public CDeviceInfo {
 public:
  CModuleInfo() = default;
  void SetNodeKind() override { kind_ = kNodeModule; }
  bool BuildPaths(const QString& root) override;
};
