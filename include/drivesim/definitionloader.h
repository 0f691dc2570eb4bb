// CDefinitionModelLoader: a register model made from a device's parameter
// definitions (share/device/..., loaded through ParamCatalog), so the
// simulated drive answers for exactly the codes the workbench knows: every
// code's register address, width, signedness, raw range and default, read
// only when its change attribute says so. When two codes share a register the
// first wins, as in the parameter set.
#pragma once

#include <QString>

#include "drivesim/registermodelloader.h"

namespace drivesim {

// The servo sample drive's definitions, relative to the program folder.
inline constexpr const char* kServoDefinition = "device/Elehydraulic_ProductLine/QS7/FuncCodeInf 1.0/FunCodeInf.xml";
inline constexpr const char* kServoFamily = "Servo";

class CDefinitionModelLoader : public IRegisterModelLoader {
 public:
  // `definitionFile` is a FunCodeInf.xml; `familyKey` its equipment folder name.
  CDefinitionModelLoader(QString definitionFile, QString familyKey);
  bool Load(CRegisterModel& model, QString* error) override;
  // Codes left out by the last load (shared registers, addresses above 0xFFFF).
  int Skipped() const { return skipped_; }

 private:
  QString file_;
  QString family_;
  int skipped_ = 0;
};

}  // namespace drivesim
