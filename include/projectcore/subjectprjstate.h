// ISubjectPrjState: the list of drive observers, the first base of
// CLogicManage, so observers register on CSingleton<CLogicManage>::Instance().
//
// Notifications run synchronously on the caller's thread (the user-interface
// thread), observer after observer in registration order, while the list's
// lock is held. The lock is recursive, so an observer may call back into
// CLogicManage; one that registers or removes observers meanwhile changes the
// list: an observer added then is told from the next notification on, one
// removed is not told any more. Registration from another thread waits until the
// notification ends.
#pragma once

#include <QString>
#include <mutex>
#include <vector>

class IDriverObserver;

class ISubjectPrjState {
 public:
  ISubjectPrjState() = default;
  virtual ~ISubjectPrjState() = default;
  // A copy takes the observer list; it gets a lock of its own.
  ISubjectPrjState(const ISubjectPrjState& other);
  ISubjectPrjState& operator=(const ISubjectPrjState& other);

  // Appends the observer (the same one may stand more than once).
  void RegisterSubscriberForDriveState(IDriverObserver* observer);
  // Removes every entry of the observer; nothing happens when there is none.
  void RemoveSubScriberForDriveState(IDriverObserver* observer);

  void NotifyDriveRename(QString newName, QString oldName, QString device);
  void NotifyDriveAdd(QString first, QString second);
  void NotifyDriveDel(QString first, QString second);

 private:
  template <class Call>
  void NotifyAll(Call call);

  mutable std::recursive_mutex mutex_;
  std::vector<IDriverObserver*> observers_;  // registration order; not owned
};
