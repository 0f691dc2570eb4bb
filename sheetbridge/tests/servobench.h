// The ServoBench sample's QS7 servo drive: its model record as the project
// gives it and its parameter set from the installed definitions, with a few
// values changed from their defaults.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "modelcatalog/devicerecords.h"
#include "paramcatalog/funcodeinterface.h"

namespace servobench {

_DeviceModel Qs7Model();
const QString kDeviceName = QStringLiteral("QS7_1");

class Qs7Parameters {
 public:
  Qs7Parameters();
  std::vector<CFunCode*>* Codes() { return set_.GetFunCodeVectorPtr(); }
  CFunCode* Code(const QString& number);
  // The codes whose values the constructor moved away from their defaults.
  const std::vector<QString>& Changed() const { return changed_; }

 private:
  CFunCodeInterface set_;
  std::vector<QString> changed_;
};

// A scratch code with the fields the exchanged files read.
CFunCode MakeCode(const QString& number, int raw, int decimals = 0, int radix = 1, bool isSigned = false,
                  int width = 16);

}  // namespace servobench
