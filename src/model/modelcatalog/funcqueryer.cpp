/*
 * Keeps function entries in a tree and finds them by name, name path, index path, id or a key with
 * two digits per level. AddFunction builds the tree and stamps every added node with its level
 * numbers, which KeyWalk later compares with those of a key. Successful name, id and key searches
 * move current_, which SetCurFunctionPage and some list getters then use. Result lists are built
 * in the reused members entryList_ and childList_ and point into the tree, so a later call can
 * overwrite an earlier result.
 */
#include "modelcatalog/funcqueryer.h"

#include <functional>

namespace {

constexpr int kLevelRadix = 100;        // two decimal digits per key level
constexpr int kThreeLevels = 10000;     // key low of a depth-3 key starts here
constexpr int kNameDepthLimit = 3;      // the name collection skips entries this deep
constexpr int kIndexPathPositions = 6;  // positions of an index path that are read

// The key of (key low, key high) as level positions 1..6: key high's non-zero
// two-digit groups go to positions 4.. (only for a key low of three levels),
// then key low's non-zero groups to positions 1.., so that a shallow key
// lands at position 1 (305 gives 3, 5). Returns the number of levels written.
int SplitKey(int keyLow, int keyHigh, int (&levels)[kMaxFunctionDepth]) {
  for (int& l : levels) l = 0;
  int count = 0;
  auto groups = [](int v, int(&g)[3]) {
    g[0] = v / kThreeLevels;
    g[1] = (v % kThreeLevels) / kLevelRadix;
    g[2] = v % kLevelRadix;
  };
  int g[3];
  // Key high is ignored unless key low has three levels. With 10203 and 405, the high groups 0, 4,
  // 5 put 4 and 5 at positions 4 and 5, and the low groups fill positions 1 to 3, giving five
  // levels.
  if (keyLow >= kThreeLevels) {
    groups(keyHigh, g);
    int pos = 3;
    for (int v : g) {
      if (v != 0 && pos < kMaxFunctionDepth) {
        levels[pos++] = v;
        ++count;
      }
    }
  }
  groups(keyLow, g);
  int pos = 0;
  for (int v : g) {
    if (v != 0) {
      levels[pos++] = v;
      ++count;
    }
  }
  return count;
}

// Levels of an entry of depth d from its key: the full key K (key high
// appended to key low) split into d two-digit groups, most significant first.
bool LevelsOfEntry(const _FunctionInfo_& e, int (&levels)[kMaxFunctionDepth]) {
  for (int& l : levels) l = 0;
  const int d = e.nDepth;
  if (d < 1 || d > kMaxFunctionDepth) return false;
  // The cast through 32 bits stops a negative key from sign-extending, and the joined key can need
  // more than 32 bits. At depth 5, 10203 and 405 give 102030405, which splits into 1, 2, 3, 4, 5.
  std::uint64_t a = static_cast<std::uint32_t>(e.nKeyLow);
  std::uint64_t b = static_cast<std::uint32_t>(e.nKeyHigh);
  std::uint64_t k = a;
  if (d == 4) k = a * 100 + b;
  if (d == 5) k = a * 10000 + b;
  if (d == 6) k = a * 1000000 + b;
  std::uint64_t div = 1;
  for (int i = 1; i < d; ++i) div *= kLevelRadix;
  for (int i = 0; i < d; ++i) {
    levels[i] = static_cast<int>(k / div);
    k %= div;
    div /= kLevelRadix;
  }
  return true;
}

// The walk can't be stopped early, so a visitor that wants one node must ignore the rest itself.
void PreOrder(_FunctionNode_* node, const std::function<void(_FunctionNode_*)>& visit) {
  visit(node);
  for (auto& c : node->children) PreOrder(c.get(), visit);
}

// The name collection: pre-order, entries of depth 3 or more skipped with
// their subtree.
void CollectNames(const _FunctionNode_* node, std::vector<std::int32_t>& depths, QStringList& names,
                  QStringList& texts) {
  // Compared as unsigned, a negative depth is skipped as well.
  if (static_cast<unsigned>(node->info.nDepth) >= static_cast<unsigned>(kNameDepthLimit)) return;
  names.append(node->info.strName);
  texts.append(node->info.strToolImage);
  depths.push_back(node->info.nDepth);
  for (const auto& c : node->children) CollectNames(c.get(), depths, names, texts);
}

}  // namespace

CFuncQueryer::CFuncQueryer() : root_(std::make_unique<_FunctionNode_>()) {}

CFuncQueryer::~CFuncQueryer() = default;

// Keeps the pointer, not a copy of the table, and refreshes the strings of entries already in the
// tree. The root's own entry is left out, and a text number outside the table leaves the old
// string in place.
int CFuncQueryer::SetFunctionTexts(const std::vector<QString>* texts) {
  if (!texts) return 0;
  texts_ = texts;
  const auto size = static_cast<long long>(texts->size());
  for (auto& child : root_->children) {
    PreOrder(child.get(), [&](_FunctionNode_* n) {
      if (n->info.nNameTextNo >= 0 && n->info.nNameTextNo < size) n->info.strName = (*texts)[n->info.nNameTextNo];
      if (n->info.nSecondTextNo >= 0 && n->info.nSecondTextNo < size) {
        n->info.strText2 = (*texts)[n->info.nSecondTextNo];
      }
    });
  }
  return 1;
}

// The first match in pre-order wins, root included. A miss leaves current_ unchanged.
_FunctionNode_* CFuncQueryer::FindFirst(const std::function<bool(const _FunctionInfo_&)>& match) {
  _FunctionNode_* found = nullptr;
  PreOrder(root_.get(), [&](_FunctionNode_* n) {
    if (!found && match(n->info)) found = n;
  });
  if (found) current_ = found;
  return found;
}

int CFuncQueryer::GetFunctionByName(const QString& name, _FunctionInfo_& out) {
  _FunctionNode_* found = FindFirst([&](const _FunctionInfo_& e) { return e.strName == name; });
  if (!found) return 0;
  out = found->info;
  return 1;
}

// The path lists the innermost name first, so it is read from the back: {C, B} finds B under the
// root, then C under B. A failed search can therefore move current_ too.
_FunctionNode_* CFuncQueryer::FindByNamePath(const QStringList* path) {
  if (!path || path->isEmpty()) return nullptr;
  _FunctionNode_* node = root_.get();
  for (qsizetype i = path->size() - 1; i >= 0; --i) {
    _FunctionNode_* match = nullptr;
    for (auto& c : node->children) {
      current_ = c.get();  // every child compared becomes the current entry
      if (c->info.strName == (*path)[i]) {
        match = c.get();
        break;
      }
    }
    if (!match) return nullptr;
    node = match;
  }
  return node;
}

int CFuncQueryer::GetFunctionNodeAtName(const QStringList* path, _FunctionInfo_& out) {
  _FunctionNode_* node = FindByNamePath(path);
  if (!node) return 0;
  out = node->info;
  return 1;
}

// Element 0 is the node itself, and its children follow in tree order.
FunctionList* CFuncQueryer::FillEntryList(FunctionList& list, _FunctionNode_* node) {
  list.clear();
  list.push_back(&node->info);
  for (auto& c : node->children) list.push_back(&c->info);
  return &list;
}

// A negative position ends the path: {0, 2, -1} picks the third child of the root's first child. A
// position past the last child returns null, and by then the earlier entry list has already been
// emptied.
FunctionList* CFuncQueryer::GetFunctionsAtIndexPath(const int* path) {
  if (!path || path[0] < 0) return nullptr;
  entryList_.clear();
  _FunctionNode_* node = root_.get();
  for (int i = 0; i < kIndexPathPositions && path[i] >= 0; ++i) {
    const auto p = static_cast<std::size_t>(path[i]);
    if (p >= node->children.size()) return nullptr;
    node = node->children[p].get();
  }
  return FillEntryList(entryList_, node);
}

FunctionList* CFuncQueryer::GetFunctionsAtName(const QString& name) {
  _FunctionInfo_ found;
  // Called to move current_ to the match; the copied entry itself isn't used.
  if (!GetFunctionByName(name, found)) return nullptr;
  return FillEntryList(entryList_, current_);
}

FunctionList* CFuncQueryer::GetFunctionAtName(const QStringList* path) {
  _FunctionNode_* node = FindByNamePath(path);
  if (!node) return nullptr;
  return FillEntryList(entryList_, node);
}

// A level without a matching child leaves node where it is, so the second loop compares the whole
// key before accepting the node. With a count of 0 neither loop runs and the root is returned.
_FunctionNode_* CFuncQueryer::KeyWalk(const int (&levels)[kMaxFunctionDepth], int count) {
  _FunctionNode_* node = root_.get();
  for (int k = 0; k < count && k < kMaxFunctionDepth; ++k) {
    if (levels[k] < 1) break;
    for (auto& c : node->children) {
      if (c->info.nLevel[k] == levels[k]) {
        node = c.get();
        break;
      }
    }
  }
  for (int k = 0; k < count && k < kMaxFunctionDepth; ++k) {
    if (node->info.nLevel[k] != levels[k]) return nullptr;
  }
  current_ = node;
  return node;
}

_FunctionNode_* CFuncQueryer::FindByKey(int keyLow, int keyHigh) {
  int levels[kMaxFunctionDepth];
  const int count = SplitKey(keyLow, keyHigh, levels);
  return KeyWalk(levels, count);
}

// Lists the parent of the keyed entry, then the parent's children. For 305 the levels 3, 5 become
// 3, and index gets the list position of the child whose key is 305, or 0 if there is none. A
// one-level key has no parent level left and returns null with index untouched.
FunctionList* CFuncQueryer::GetChildFunctionsByKey(int keyLow, int keyHigh, int& index) {
  int levels[kMaxFunctionDepth];
  SplitKey(keyLow, keyHigh, levels);
  for (int k = kMaxFunctionDepth - 1; k >= 0; --k) {  // the parent's key: drop the deepest level
    if (levels[k] != 0) {
      levels[k] = 0;
      break;
    }
  }
  if (levels[0] == 0) return nullptr;
  _FunctionNode_* parent = KeyWalk(levels, kMaxFunctionDepth);
  if (!parent) return nullptr;
  childList_.clear();
  childList_.push_back(&parent->info);
  index = 0;
  int position = 0;
  for (auto& c : parent->children) {
    ++position;
    childList_.push_back(&c->info);
    if (c->info.nKeyLow == keyLow && c->info.nKeyHigh == keyHigh) index = position;
  }
  return &childList_;
}

int CFuncQueryer::GetFunctionById(int functionId, _FunctionInfo_& out) {
  _FunctionNode_* found = FindFirst([&](const _FunctionInfo_& e) { return e.nFunctionId == functionId; });
  if (!found) return 0;
  out = found->info;
  return 1;
}

FunctionList* CFuncQueryer::GetChildFunctionsById(int functionId) {
  _FunctionInfo_ found;
  if (!GetFunctionById(functionId, found)) return nullptr;
  return FillEntryList(childList_, current_);
}

int CFuncQueryer::SetRootFunction(const _FunctionInfo_& entry) {
  root_->info = entry;
  return 1;
}

int CFuncQueryer::GetRootFunctionInfo(_FunctionInfo_& out) const {
  out = root_->info;
  return 1;
}

int CFuncQueryer::SetFunctionPage(int keyLow, int keyHigh, CZelkFormView* page) {
  _FunctionNode_* node = FindByKey(keyLow, keyHigh);
  if (!node) return 0;
  node->info.pPage = page;
  return 1;
}

int CFuncQueryer::SetCurFunctionPage(CZelkFormView* page) {
  if (!current_) return 0;
  current_->info.pPage = page;
  return 1;
}

// Entries must arrive parent first and in ascending level order, because a new one is only
// appended after the last child. With 3 in place, 305 matches level 3, descends, finds no children
// and is added there. Adding it again runs out of levels and returns 1 without a change.
int CFuncQueryer::AddFunction(const _FunctionInfo_& entry) {
  int levels[kMaxFunctionDepth];
  if (!LevelsOfEntry(entry, levels)) return 0;
  _FunctionNode_* node = root_.get();
  for (int k = 0; k < kMaxFunctionDepth; ++k) {
    if (levels[k] == 0) return 1;  // the entry is already there
    if (node->children.empty() ||
        static_cast<unsigned>(node->children.back()->info.nLevel[k]) < static_cast<unsigned>(levels[k])) {
      auto added = std::make_unique<_FunctionNode_>();
      added->info = entry;
      for (int i = 0; i < kMaxFunctionDepth; ++i) added->info.nLevel[i] = levels[i];
      node->children.push_back(std::move(added));
      return 1;
    }
    for (auto& c : node->children) {
      if (c->info.nLevel[k] == levels[k]) {
        node = c.get();
        break;
      }
    }
  }
  return 1;
}

// Hands the pages over: each one goes to out and its pointer in the tree is cleared, so a second
// call won't return it again.
int CFuncQueryer::GetFunctionPages(unsigned depth, PageList& out) {
  PreOrder(root_.get(), [&](_FunctionNode_* n) {
    if (static_cast<unsigned>(n->info.nDepth) <= depth && n->info.pPage) {
      out.push_back(n->info.pPage);
      n->info.pPage = nullptr;
    }
  });
  return 1;
}

int CFuncQueryer::GetFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out) {
  _FunctionNode_* node = FindByKey(keyLow, keyHigh);
  if (!node) return 0;
  out = node->info;
  return 1;
}

// Only the two text numbers of source are read; they become the node's two states.
int CFuncQueryer::SetFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source) {
  if (!source) return 0;
  _FunctionNode_* node = FindByKey(keyLow, keyHigh);
  if (!node) return 0;
  node->info.nState1 = source->nNameTextNo;
  node->info.nState2 = source->nSecondTextNo;
  return 1;
}

// Appends to the three lists without clearing them, one element each per entry, so they stay in
// step if they start at equal length.
int CFuncQueryer::GetFunctionNames(int fromRoot, std::vector<std::int32_t>& depths, QStringList& names,
                                   QStringList& texts) const {
  if (fromRoot) {
    CollectNames(root_.get(), depths, names, texts);
  } else {
    for (const auto& c : root_->children) CollectNames(c.get(), depths, names, texts);
  }
  return 1;
}
