// Function entries for the tests: an entry from its key levels, and a small
// tree of the shape a loader builds.
#pragma once

#include <initializer_list>

#include "modelcatalog/funcqueryer.h"

namespace treefixture {

// The entry of key (l1, l2, ...): key low/high and depth from the levels, the
// name "E" + the levels joined by '.', the page kind `id`.
inline _FunctionInfo_ Entry(std::initializer_list<int> levels, int id = 0) {
  _FunctionInfo_ e;
  e.nDepth = static_cast<int>(levels.size());
  int i = 0;
  QString name = "E";
  for (int l : levels) {
    if (i < 3) {
      e.nKeyLow = e.nKeyLow * 100 + l;
    } else {
      e.nKeyHigh = e.nKeyHigh * 100 + l;
    }
    name += (i ? "." : "") + QString::number(l);
    ++i;
  }
  e.strName = name;
  e.strToolImage = name + "T.bmp";
  e.nFunctionId = id;
  return e;
}

// Root "Node"; 1, 2, 3 at depth 1; 1.1, 1.2, 2.1 at depth 2; 1.2.1, 1.2.2,
// 1.2.3 at depth 3; 1.2.3.1 at depth 4. Page kinds: 1.2 is 13, 1.2.3 is 20.
inline void Fill(CFuncQueryer& tree) {
  _FunctionInfo_ root;
  root.strName = "Node";
  root.strToolImage = "NodeT.bmp";
  tree.SetRootFunction(root);
  for (auto e : {Entry({1}), Entry({2}), Entry({3})}) tree.AddFunction(e);
  for (auto e : {Entry({1, 1}), Entry({1, 2}, 13), Entry({2, 1})}) tree.AddFunction(e);
  for (auto e : {Entry({1, 2, 1}), Entry({1, 2, 2}), Entry({1, 2, 3}, 20)}) tree.AddFunction(e);
  tree.AddFunction(Entry({1, 2, 3, 1}));
}

}  // namespace treefixture
