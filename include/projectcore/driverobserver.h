// IDriverObserver: a window that shows devices and modules of the open
// project by name and wants to hear when one gets a new name. It registers
// with CLogicManage (ISubjectPrjState::RegisterSubscriberForDriveState) when
// it is created and removes itself before it is destroyed.
#pragma once

#include <QString>

class IDriverObserver {
 public:
  virtual ~IDriverObserver() = default;
  // A drive or module got a new name: (new name, old name, device name) as
  // CLogicManage::ModuleRename gives them.
  virtual void DriveRename(QString newName, QString oldName, QString device) = 0;
  // A drive was added or deleted (no operation of the project code sends these).
  virtual void DriveAdd(QString first, QString second) = 0;
  virtual void DriveDel(QString first, QString second) = 0;
};
