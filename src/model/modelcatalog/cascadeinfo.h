// CCascadeInfo: a cascade device node, the head of a device whose drives are
// bus modules (module nodes follow it in its device list).
#pragma once

#include <vector>

#include "deviceinfo.h"

class CCascadeInfo : public CDeviceInfo {
 public:
  CCascadeInfo() = default;
  void SetNodeKind() override { kind_ = kNodeCascade; }
  // As an integration device, without the function-code help file, folder and
  // definition file (a head has no parameter set of its own; those three
  // paths stay as they were).
  bool BuildPaths(const QString& root) override;

  std::vector<_SelModelInfo>* AllowedModules() { return &allowedModules_; }
  _SpecialAppRecord* SpecialApp() { return &specialApp_; }

 private:
  std::vector<_SelModelInfo> allowedModules_;
  _SpecialAppRecord specialApp_;
};
