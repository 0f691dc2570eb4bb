// CFunctionQueryerXml: function trees over our XML schema (SCHEMA.md,
// "Function tree"). Nested <Function> elements are the tree; each names its
// own level number, and the key follows from the levels of its ancestors.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "catalogxml.h"
#include "defstore/functionqueryer.h"

namespace defstore {

namespace {

const char* const kFunctionRoot = "FunctionInfBoot";
constexpr int kMaxLevelNumber = 99;   // two decimal digits per level of a key
constexpr int kLevelsPerKeyWord = 3;  // key low holds levels 1-3, key high levels 4-6
constexpr int kDigitsBase = 100;

// The tree is kept flat: levels_[0] holds the top entries, levels_[1] their children and so on,
// each in document order. An entry is linked to its ancestors only through its level numbers and
// key.
class CFunctionQueryerXml : public IXFunctionQueryer {
 public:
  int LoadFile(const QString& path) override;
  int GetFunctionCount(int level, int* count) override;
  int GetFunction(int index, int level, _FunctionInfo_* out) override;

 private:
  using Levels = std::array<std::vector<_FunctionInfo_>, kMaxFunctionDepth>;
  bool ReadChildren(CXmlReader& rd, pugi::xml_node parent, const std::vector<int>& path, Levels& levels, int& count);

  bool loaded_ = false;
  Levels levels_;
};

// key low: levels 1-3, two digits each; key high: levels 4-6.
void MakeKey(const std::vector<int>& path, _FunctionInfo_& e) {
  // The path 3, 12, 5, 7 gives low 3, then 312, then 31205, and high 7, with depth 4. Short paths
  // are not padded: 3, 12 alone gives 312. Levels run from 1 to 99, so each keeps its own two
  // digits.
  int low = 0;
  int high = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (static_cast<int>(i) < kLevelsPerKeyWord) low = low * kDigitsBase + path[i];
    else high = high * kDigitsBase + path[i];
    e.nLevel[i] = path[i];
  }
  e.nKeyLow = low;
  e.nKeyHigh = high;
  e.nDepth = static_cast<int>(path.size());
}

bool CFunctionQueryerXml::ReadChildren(CXmlReader& rd, pugi::xml_node parent, const std::vector<int>& path,
                                       Levels& levels, int& count) {
  // Starting at 0 lets the first sibling take any number from 1. Each call has its own previous,
  // so numbering begins afresh under every parent.
  int previous = 0;
  for (pugi::xml_node n : parent.children()) {
    if (n.type() != pugi::node_element) continue;
    if (std::string(n.name()) != "Function") {
      rd.Fail(n, "only <Function> elements belong in a function tree");
      return false;
    }
    // count is shared by the whole recursion, so the bound covers the tree and not one list of
    // siblings.
    if (!rd.Count(n, count)) return false;
    // path holds the parent's levels, so its size is this entry's index into levels; the test has
    // to stand before that index is used.
    if (path.size() >= static_cast<size_t>(kMaxFunctionDepth)) {
      rd.Fail(n, QString("entries nested deeper than %1 levels").arg(kMaxFunctionDepth));
      return false;
    }
    _FunctionInfo_ e;
    int level = 0;
    QString values;
    CAttrs a(rd, n);
    a.Int("level", level, CAttrs::kRequired);
    a.Int("function", e.nFunctionId);
    a.Int("name", e.nNameTextNo);
    a.Int("text2", e.nSecondTextNo);
    a.Name("page", e.strPageFile);
    a.Name("icon", e.strToolImage);
    a.Int("state1", e.nState1);
    a.Int("state2", e.nState2);
    a.Text("values", values);
    a.Done();
    // The attribute readers leave their faults in rd. Without this stop a missing level would go
    // on as 0 and be reported again as out of range.
    if (!rd.Ok()) return false;
    if (level < 1 || level > kMaxLevelNumber) {
      rd.Fail(n, QString("level %1 outside 1..%2").arg(level).arg(kMaxLevelNumber));
      return false;
    }
    // Strictly ascending order also shuts out duplicates, so siblings never share a key.
    if (level <= previous) {
      rd.Fail(n,
              QString("level %1 does not follow its elder sibling's %2 in ascending order").arg(level).arg(previous));
      return false;
    }
    previous = level;
    for (const QString& v : values.split(',', Qt::SkipEmptyParts)) {
      long long number = 0;
      // Parsing in 64 bits first lets a value such as 2147483648 be refused instead of cut down to
      // 32 bits.
      if (!ParseInt64(v.trimmed().toUtf8().constData(), number) || number < INT32_MIN || number > INT32_MAX) {
        rd.Fail(n, QString("values: \"%1\" is not a 32-bit number").arg(v));
        return false;
      }
      e.values.push_back(static_cast<std::int32_t>(number));
    }
    std::vector<int> own = path;
    own.push_back(level);
    MakeKey(own, e);
    levels[path.size()].push_back(e);
    if (!ReadChildren(rd, n, own, levels, count)) return false;
  }
  return true;
}

int CFunctionQueryerXml::LoadFile(const QString& path) {
  loaded_ = false;
  for (auto& l : levels_) l.clear();
  CXmlFile file;
  if (!file.Load(path)) return 0;
  CXmlReader rd(file);
  Levels levels;
  if (rd.ExpectRoot(kFunctionRoot)) {
    CAttrs root(rd, file.Root());
    root.Known({"version"});
    root.Done();
    int count = 0;
    // The result can be ignored: a fault is kept in rd, and Deliver then refuses the half-filled
    // levels.
    ReadChildren(rd, file.Root(), {}, levels, count);
  }
  if (!Deliver(rd, std::move(levels), &levels_, "the function tree is not used")) return 0;
  loaded_ = true;
  return 1;
}

int CFunctionQueryerXml::GetFunctionCount(int level, int* count) {
  // level counts from 0 here, while nDepth and the level numbers in the file start at 1: level 0
  // lists the entries of depth 1.
  if (!loaded_ || !count || level < 0 || level >= kMaxFunctionDepth) return 0;
  *count = static_cast<int>(levels_[static_cast<size_t>(level)].size());
  return 1;
}

int CFunctionQueryerXml::GetFunction(int index, int level, _FunctionInfo_* out) {
  if (!loaded_ || !out || level < 0 || level >= kMaxFunctionDepth) return 0;
  const auto& list = levels_[static_cast<size_t>(level)];
  if (index < 0 || index >= static_cast<int>(list.size())) return 0;
  *out = list[static_cast<size_t>(index)];
  return 1;
}

}  // namespace

}  // namespace defstore

IXFunctionQueryer* IQueryerCreater::CreateFunctionQueryer() {
  return Adopt(std::make_unique<defstore::CFunctionQueryerXml>());
}
