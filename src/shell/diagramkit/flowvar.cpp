/*
 * Keeps variables and groups by id as plain pointers, so adding an id again overwrites the old
 * pointer without deleting it, and a lookup of an unknown id gives null.
 */
#include "diagramkit/flowvar.h"

namespace {

template <class Map>
typename Map::mapped_type Find(const Map& map, unsigned id) {
  const auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

void CFunGroupVar::AddFunVar(CFunVar* var) {
  // The key is read now, so the id must be set before.
  if (var) vars_[var->GetFunCodeVarID()] = var;
}

CFunVar* CFunGroupVar::GetFunVar(unsigned id) const { return Find(vars_, id); }

void CFlowVar::AddFunVar(CFunVar* var) {
  if (var) vars_[var->GetFunCodeVarID()] = var;
}

CFunVar* CFlowVar::GetFunVar(unsigned id) const { return Find(vars_, id); }

void CFlowVar::AddFunGroupVar(CFunGroupVar* group) {
  if (group) groups_[group->GetGroupFunCodeID()] = group;
}

CFunGroupVar* CFlowVar::GetFunGroupVar(unsigned id) const { return Find(groups_, id); }
