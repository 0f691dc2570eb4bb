// The ServoBench sample's QS7 servo drive: its model record as the project
// gives it and its parameter set from the installed definitions, with a few
// values changed from their defaults.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>
#include <vector>

#include "defstore/devicerecords.h"
#include "paramcatalog/funcodeinterface.h"
#include "sheetbridge/msexcelhelper.h"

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

// One read of a file by a reader that expects another model (`change`
// makes the expected model from the written one): the answers given to the
// boxes, the result and the texts shown.
struct ReadCheck {
  const char* what;
  void (*change)(_DeviceModel&);
  std::initializer_list<int> answers;
  int result;
  std::vector<int> shown;
};

// A test of the exchange: a scratch folder, a helper, and message boxes
// answered by script and recorded.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { Script({}); }
  void TearDown() override;
  // Forgets the boxes shown so far and queues the answers of the next ones.
  static void Script(std::initializer_list<int> answers);
  static std::vector<int> Shown();
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // The scratch file of that name for the ServoBench drive (device QS7_1, drive Axis1).
  _DeviceRWInfo Info(const QString& file) const;

  QTemporaryDir dir_;
  CMSExcelHelper helper_;
};

}  // namespace servobench
