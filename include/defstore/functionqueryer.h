// IXFunctionQueryer: the reader of a node's function tree
// ("FunctionInfBoot.xml" in its function-information folder), made by
// IQueryerCreater::CreateFunctionQueryer. The entries come level by level
// (level 0: the depth-1 entries), each level in file order, so that a tree
// filled in that order gets parents before children and siblings in
// ascending key order (schema: platform/defstore/SCHEMA.md, "Function tree").
#pragma once

#include <QString>

#include "defstore/functioninfo.h"
#include "defstore/queryercreater.h"

class IXFunctionQueryer : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::FunctionTree; }

  // Loads a function-tree file; 0 when it is missing or faulty (logged); a
  // failed load leaves nothing loaded.
  virtual int LoadFile(const QString& path) = 0;
  // The number of entries at `level` (0 to 5: depth 1 to 6); 0 when nothing
  // is loaded or the level is outside 0..5.
  virtual int GetFunctionCount(int level, int* count) = 0;
  // Entry `index` of `level`: its key, depth, page kind (function id), text
  // numbers, state values, values, and as third and fourth text the names
  // of its page description and picture (the project load makes paths of
  // them). 0 (out untouched) for an index or level outside the file.
  virtual int GetFunction(int index, int level, _FunctionInfo_* out) = 0;
};
