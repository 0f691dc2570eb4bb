// The function-page tree of a node: the menu, tool-bar and page entries that
// the workbench offers for one device, module or industry.
//
// Every entry has a hierarchical key of up to six levels (1..99 each). The
// key is kept as two decimal numbers, two digits per level:
//   key low  = levels 1..3 (depth 1: L1, depth 2: L1*100+L2, depth 3+: L1*10000+L2*100+L3)
//   key high = levels 4..depth (depth 4: L4, depth 5: L4*100+L5, depth 6: L4*10000+L5*100+L6; else 0)
// so the entry (1,2,3,4) has key low 10203 and key high 4. An entry's parent
// has the same levels with the last removed. The root is the node's own entry
// (depth 0, key 0); its children are the depth-1 entries.
//
// The loader fills a tree with SetRootFunction, then AddFunction per entry in
// ascending key order (parents first), then SetFunctionTexts with the text
// table of the current language. Searches that return a list return one of the
// tree's two own lists: element 0 is the found entry, then its children. A
// returned list stays valid until the next search that refills the same list
// (GetFunctionsAtIndexPath, GetFunctionsAtName and GetFunctionAtName share
// one; GetChildFunctionsByKey and GetChildFunctionsById the other) or until
// the tree changes; the caller never frees it.
//
// One thread at a time; no operation logs or throws.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "defstore/functioninfo.h"

// One node of the tree: an entry and its children in the order added.
struct _FunctionNode_ {
  _FunctionInfo_ info;
  std::vector<std::unique_ptr<_FunctionNode_>> children;
};

using FunctionList = std::vector<_FunctionInfo_*>;
using PageList = std::vector<CZelkFormView*>;

class CFuncQueryer {
 public:
  CFuncQueryer();
  ~CFuncQueryer();
  CFuncQueryer(const CFuncQueryer&) = delete;
  CFuncQueryer& operator=(const CFuncQueryer&) = delete;

  // Gives every entry below the root its name and second text from the table
  // (entries whose number is outside the table keep theirs). The table is
  // borrowed. 0 for a null table, else 1.
  int SetFunctionTexts(const std::vector<QString>* texts);
  // First entry in pre-order (root first) with that name (case-sensitive):
  // out = copy, it becomes the current entry, 1; else 0.
  int GetFunctionByName(const QString& name, _FunctionInfo_& out);
  // Entry found by a name path: element 0 is the deepest name, the last
  // element the first-level name; each name must be a child of the one
  // before. out = copy, 1; else 0.
  int GetFunctionNodeAtName(const QStringList* path, _FunctionInfo_& out);
  // [entry, children] of the entry at an index path: child positions from the
  // root, ended by the first negative value, at most six read. Null when the
  // path is empty or leaves the tree.
  FunctionList* GetFunctionsAtIndexPath(const int* path);
  // [entry, children] of the entry GetFunctionByName finds; null when none.
  FunctionList* GetFunctionsAtName(const QString& name);
  // [entry, children] of the entry GetFunctionNodeAtName finds; null when none.
  FunctionList* GetFunctionAtName(const QStringList* path);
  // [parent, its children] of the keyed entry's parent; index = 1-based
  // position of the keyed entry among them (0 when absent). Null when the
  // parent is missing or is the root.
  FunctionList* GetChildFunctionsByKey(int keyLow, int keyHigh, int& index);
  // First entry in pre-order (root first) with that function id: out = copy,
  // current entry, 1; else 0.
  int GetFunctionById(int functionId, _FunctionInfo_& out);
  // [entry, children] of the entry GetFunctionById finds; null when none.
  FunctionList* GetChildFunctionsById(int functionId);
  // The root entry becomes a copy of `entry` (its children stay); 1.
  int SetRootFunction(const _FunctionInfo_& entry);
  int GetRootFunctionInfo(_FunctionInfo_& out) const;
  // Keyed entry's page = page; 1, 0 when no entry has the key.
  int SetFunctionPage(int keyLow, int keyHigh, CZelkFormView* page);
  // Current entry's page = page; 1, 0 without a current entry.
  int SetCurFunctionPage(CZelkFormView* page);
  // Inserts a copy of the entry under its key (levels computed here); an
  // entry whose key already exists is not inserted. 1; 0 for a depth outside 1..6.
  int AddFunction(const _FunctionInfo_& entry);
  // Appends the pages of every entry of depth <= depth and clears them
  // there, handing them to the caller; 1.
  int GetFunctionPages(unsigned depth, PageList& out);

  // out = copy of the keyed entry, current entry, 1; 0 when no entry has the key.
  int GetFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out);
  // Keyed entry's first state = source's name text number, second state =
  // source's second text number; 1, 0 when no entry has the key or no source.
  int SetFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source);
  // Appends name, tool-bar image path and depth of every entry of depth
  // below 3, in pre-order (a deeper entry is skipped with its subtree):
  // fromRoot non-zero starts at the root, 0 at each depth-1 entry in turn. 1.
  int GetFunctionNames(int fromRoot, std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts) const;

 private:
  // The first entry in pre-order (root first) that matches; it becomes the
  // current entry. Null when none.
  _FunctionNode_* FindFirst(const std::function<bool(const _FunctionInfo_&)>& match);
  _FunctionNode_* FindByKey(int keyLow, int keyHigh);
  _FunctionNode_* KeyWalk(const int (&levels)[kMaxFunctionDepth], int count);
  _FunctionNode_* FindByNamePath(const QStringList* path);
  FunctionList* FillEntryList(FunctionList& list, _FunctionNode_* node);

  const std::vector<QString>* texts_ = nullptr;
  FunctionList entryList_;
  FunctionList childList_;
  std::unique_ptr<_FunctionNode_> root_;
  _FunctionNode_* current_ = nullptr;
};
