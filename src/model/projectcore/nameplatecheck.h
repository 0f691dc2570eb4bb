// CNameplateCheck: whether a nameplate read on a bus belongs to a device or
// module of the open project. Only reads: the nameplate's type texts and
// station addresses are compared with the model records of the nodes
// (exact texts; the model's address text read as a decimal number).
#pragma once

#include <vector>

#include "projdata.h"
#include "projectcore/electagname.h"

class CNameplateCheck {
 public:
  // The drive itself, as CheckSpecElectTag's index.
  static constexpr unsigned kDriveItself = 0xFFFFFFFFu;

  explicit CNameplateCheck(CProjData& data) : d_(data) {}

  int CheckElectTagWhenAutoSearch(const std::vector<tagElecTagName>&) const { return 0; }
  int CheckInteDevElectTag(const tagElecTagName& nameplate) const;
  int CheckCascDevElectTag(const tagElecTagName& nameplate) const;
  int CheckCascModElectTag(const tagElecTagName& nameplate, unsigned index) const;
  // Index kDriveItself: the drive; else the nameplate's module record at that
  // index (an index beyond the records matches nothing).
  static int CheckSpecElectTag(const _DeviceModel& model, const tagElecTagName& nameplate, unsigned index);

 private:
  // 1 as soon as visit(reader, name, model) holds for a device of that kind.
  template <class Visit>
  int AnyDevice(int kind, Visit visit) const;

  CProjData& d_;
};
