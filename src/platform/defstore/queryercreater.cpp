/*
 * Keeps the queryers a factory has adopted in one owning list, and destroys them on release or
 * together with the factory.
 */
#include "defstore/queryercreater.h"

#include <algorithm>

IQueryer::~IQueryer() = default;

void IQueryer::Release() {
  // The owner erases this object from its list, which destroys it, so nothing may use it after
  // this call.
  if (owner_) owner_->ReleaseQueryer(this);
  else delete this;
}

IQueryerCreater::IQueryerCreater() = default;

IQueryerCreater::~IQueryerCreater() { CleaseDefStore(); }

void IQueryerCreater::CleaseDefStore() { queryers_.clear(); }

void IQueryerCreater::AdoptBase(std::unique_ptr<IQueryer> queryer) {
  queryer->owner_ = this;
  queryers_.push_back(std::move(queryer));
}

void IQueryerCreater::ReleaseQueryer(IQueryer* queryer) {
  const auto it = std::find_if(queryers_.begin(), queryers_.end(),
                               [queryer](const std::unique_ptr<IQueryer>& q) { return q.get() == queryer; });
  // A pointer not in the list is ignored.
  if (it != queryers_.end()) queryers_.erase(it);
}
