// Where a simulated drive's register model comes from.
#pragma once

#include <QString>

#include "drivesim/registermodel.h"

namespace drivesim {

class IRegisterModelLoader {
 public:
  virtual ~IRegisterModelLoader() = default;
  // Fills `model` (emptied first); false and `error` on failure, the model
  // then being empty.
  virtual bool Load(CRegisterModel& model, QString* error) = 0;
};

// A small fixed servo-like table: the default of a new simulated drive.
//   H00-00 0x0000  motor number, read-only
//   H00-01 0x0001  software version, read-only
//   H02-00 0x0200  control mode 0..6
//   H02-01 0x0201  32-bit position command -1000000..1000000 (registers 0x0201, 0x0202)
//   H02-03 0x0203  signed speed limit -6000..6000
//   H06-00..H06-127 0x0600..0x067F  a block of 128 plain registers (long reads)
//   H0B-00 0x0B00  status word, read-only
class CBuiltinModelLoader : public IRegisterModelLoader {
 public:
  bool Load(CRegisterModel& model, QString* error) override;
};

}  // namespace drivesim
