/*
 * Keeps a list of drive-state observers and passes renames, adds and deletes on to them in the
 * order of registration. The three notify methods only choose which observer method to call; the
 * walk, the lock and the check against the live list are in NotifyAll. The pointers are borrowed
 * and never deleted here, so an observer has to be removed before it is destroyed.
 */
#include "projectcore/subjectprjstate.h"

#include <algorithm>

#include "projectcore/driverobserver.h"

ISubjectPrjState::ISubjectPrjState(const ISubjectPrjState& other) {
  std::lock_guard<std::recursive_mutex> lock(other.mutex_);
  observers_ = other.observers_;
}

ISubjectPrjState& ISubjectPrjState::operator=(const ISubjectPrjState& other) {
  if (this == &other) return *this;
  // The two mutexes are held one after the other, never together, so two threads assigning a = b
  // and b = a cannot deadlock.
  std::vector<IDriverObserver*> copy;
  {
    std::lock_guard<std::recursive_mutex> lock(other.mutex_);
    copy = other.observers_;
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  observers_ = std::move(copy);
  return *this;
}

void ISubjectPrjState::RegisterSubscriberForDriveState(IDriverObserver* observer) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  observers_.push_back(observer);
}

void ISubjectPrjState::RemoveSubScriberForDriveState(IDriverObserver* observer) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template <class Call>
void ISubjectPrjState::NotifyAll(Call call) {
  // Held during the callbacks; being recursive, it lets an observer register or remove on the same
  // thread.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Walk a copy: an observer that changes the list meanwhile never leaves us
  // in freed storage. One removed meanwhile is not told any more.
  const std::vector<IDriverObserver*> snapshot = observers_;
  for (IDriverObserver* o : snapshot)
    if (o && std::find(observers_.begin(), observers_.end(), o) != observers_.end()) call(o);
}

void ISubjectPrjState::NotifyDriveRename(QString newName, QString oldName, QString device) {
  NotifyAll([&](IDriverObserver* o) { o->DriveRename(newName, oldName, device); });
}

void ISubjectPrjState::NotifyDriveAdd(QString first, QString second) {
  NotifyAll([&](IDriverObserver* o) { o->DriveAdd(first, second); });
}

void ISubjectPrjState::NotifyDriveDel(QString first, QString second) {
  NotifyAll([&](IDriverObserver* o) { o->DriveDel(first, second); });
}
