// The parameter-definition queryer: loading, the main definition file and its
// language file.
#include "funparamcatalogxml.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>

#include "defstore/texthash.h"
#include "log/log.h"

IFunParamCatalog* IQueryerCreater::CreateFunParamCatalog(const QString& path) {
  auto q = std::make_unique<defstore::CFunParamCatalogXml>();
  if (!q->Load(path)) return nullptr;
  return Adopt(std::move(q));
}

namespace defstore {

namespace {

constexpr int kWidth16 = 16;
constexpr int kWidth32 = 32;
constexpr int kMaxDecimals = 9;

// One <Code> of the main file.
void ReadCode(CXmlReader& rd, pugi::xml_node c, tagFCodeDefine& d) {
  bool hasMax = false;
  bool hasDefault = false;
  bool hasAddress = false;
  for (pugi::xml_attribute a = c.first_attribute();; a = a.next_attribute()) {
    const char* n = a.name();
    if (!*n) break;  // past the last attribute (none has an empty name)
    const char* v = a.value();
    const AttrName name(n, v);
    switch (n[0]) {
      case 'a':
        if (Is(name, "address")) {
          rd.UnsignedValue(c, n, v, d.regAddr);
          hasAddress = true;
          continue;
        }
        if (Is(name, "attribute")) {
          rd.IntValue(c, n, v, d.attribute);
          continue;
        }
        if (Is(name, "access")) {
          rd.IntValue(c, n, v, d.accessLevel);
          continue;
        }
        break;
      case 'c':
        if (Is(name, "change")) {
          rd.IntValue(c, n, v, d.changeAttr);
          continue;
        }
        if (Is(name, "command")) {
          rd.IntValue(c, n, v, d.command);
          continue;
        }
        break;
      case 'd':
        if (Is(name, "decimals")) {
          rd.IntValue(c, n, v, d.decimals);
          continue;
        }
        if (Is(name, "default")) {
          hasDefault = true;
          rd.SharedTextValue(c, n, v, d.defaultText);
          if (!Is(v, "-")) rd.IntValue(c, n, v, d.defaultValue);
          continue;
        }
        if (Is(name, "display")) {
          rd.IntValue(c, n, v, d.displayType);
          continue;
        }
        break;
      case 'f':
        if (Is(name, "flag")) {
          rd.IntValue(c, n, v, d.noticeFlag);
          continue;
        }
        break;
      case 'm':
        if (Is(name, "min")) {
          rd.IntValue(c, n, v, d.minimum);
          continue;
        }
        if (Is(name, "max")) {
          rd.IntValue(c, n, v, d.maximum);
          hasMax = true;
          continue;
        }
        if (Is(name, "minCode")) {
          rd.TextValue(c, n, v, d.minCodeNumber);
          continue;
        }
        if (Is(name, "maxCode")) {
          rd.TextValue(c, n, v, d.maxCodeNumber);
          continue;
        }
        break;
      case 'n':
        if (Is(name, "number")) {
          rd.TextValue(c, n, v, d.number);
          continue;
        }
        if (Is(name, "name")) {
          rd.TextValue(c, n, v, d.name);
          continue;
        }
        break;
      case 'p':
        if (Is(name, "parse")) {
          rd.IntValue(c, n, v, d.parseKind);
          continue;
        }
        break;
      case 'r':
        if (Is(name, "radix")) {
          rd.IntValue(c, n, v, d.radixKind);
          continue;
        }
        if (Is(name, "range")) {
          rd.SharedTextValue(c, n, v, d.rangeText);
          continue;
        }
        if (Is(name, "remark")) {
          rd.TextValue(c, n, v, d.remark);
          continue;
        }
        break;
      case 's':
        if (Is(name, "signed")) {
          rd.IntValue(c, n, v, d.signedFlag);
          continue;
        }
        break;
      case 'u':
        if (Is(name, "unit")) {
          rd.SharedTextValue(c, n, v, d.unit);
          continue;
        }
        break;
      case 'w':
        if (Is(name, "width")) {
          rd.IntValue(c, n, v, d.width);
          continue;
        }
        break;
      default: break;
    }
    rd.Unknown(c, n);
  }
  if (d.number.isEmpty()) rd.Fail(c, "attribute number is missing");
  if (!hasAddress) rd.Fail(c, "attribute address is missing");
  if (d.width != kWidth16 && d.width != kWidth32) rd.Fail(c, QString("width %1 is neither 16 nor 32").arg(d.width));
  if (d.decimals < 0 || d.decimals > kMaxDecimals)
    rd.Fail(c, QString("decimals %1 outside 0..%2").arg(d.decimals).arg(kMaxDecimals));
  if (!hasMax) d.maximum = d.width == kWidth16 ? (d.signedFlag ? SHRT_MAX : USHRT_MAX) : INT_MAX;
  if (!hasDefault) d.defaultText = "-";
  ReadOptions(rd, c, d.options, 1);
}

// The texts of a language file, written into the records while the file is
// walked (each record is then in the cache already) and put back when the
// walk ends in a fault: nothing of a faulty file is applied. A record's old
// text is moved into a log, not copied; the log is kept until the outcome is
// known.
class TextPlan {
 public:
  explicit TextPlan(CTextPool& pool) : pool_(pool) {}
  TextPlan(const TextPlan&) = delete;
  TextPlan& operator=(const TextPlan&) = delete;
  // Unless Apply() was called: every text written is put back, the last first.
  ~TextPlan() {
    if (kept_) return;
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) *it->target = std::move(it->old);
  }
  void Reserve(size_t n) { written_.reserve(n); }
  // A text of one code (a name, a remark).
  void Add(QString* target, std::string_view utf8) { Write(target, FromUtf8(utf8)); }
  // A text that many codes may repeat (an option text): converted once per file.
  void AddShared(QString* target, std::string_view utf8) { Write(target, pool_.Text(utf8)); }
  // The name of a group: every code of the group takes it.
  void AddGroupName(tagFCodeGroup* group, std::string_view utf8) { groupNames_.push_back({group, utf8}); }
  // Keeps the texts written (a later text for the same target has won) and
  // writes the group names.
  void Apply() {
    kept_ = true;
    for (const GroupName& g : groupNames_) {
      const QString name = FromUtf8(g.utf8);
      for (tagFCodeDefine& d : g.group->codes) d.groupName = name;
    }
  }

 private:
  void Write(QString* target, QString text) { written_.push_back({target, std::exchange(*target, std::move(text))}); }

  struct Written {
    QString* target;
    QString old;  // the record's text before
  };
  struct GroupName {
    tagFCodeGroup* group;
    std::string_view utf8;
  };

  CTextPool& pool_;
  std::vector<Written> written_;
  std::vector<GroupName> groupNames_;
  bool kept_ = false;
};

std::u16string_view View(const QString& s) { return TextView(s); }

// A code number of the file as UTF-16 for lookups: ASCII (every number in
// practice) without an allocation, anything else through a QString.
class NumberKey {
 public:
  explicit NumberKey(std::string_view utf8) {
    if (utf8.size() <= kInline) {
      size_t n = 0;
      for (; n < utf8.size() && static_cast<unsigned char>(utf8[n]) < 0x80; ++n)
        inline_[n] = static_cast<char16_t>(utf8[n]);
      if (n == utf8.size()) {
        view_ = std::u16string_view(inline_, n);
        return;
      }
    }
    other_ = FromUtf8(utf8);
    view_ = defstore::View(other_);
  }
  std::u16string_view View() const { return view_; }

 private:
  static constexpr size_t kInline = 32;
  char16_t inline_[kInline];
  QString other_;
  std::u16string_view view_;
};

// True when a record's number is the file's number `utf8`. ASCII numbers
// (every number in practice) are compared unit by unit, others converted.
bool SameNumber(const QString& number, std::string_view utf8) {
  const std::u16string_view mine = View(number);
  if (mine.size() == utf8.size()) {
    size_t i = 0;
    while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80 && mine[i] == static_cast<char16_t>(utf8[i]))
      ++i;
    if (i == utf8.size()) return true;
    if (static_cast<unsigned char>(utf8[i]) < 0x80) return false;  // every unit before was ASCII too: they differ here
  }
  return mine == NumberKey(utf8).View();
}

// Plans the texts of one option list, matched by value, level by level.
void PlanOptionTexts(CXmlReader& rd, pugi::xml_node parent, std::vector<tagParamOption>& options, const QString& code,
                     int depth, TextPlan& plan) {
  for (NamedChildren option(parent, "Option"); option; option.Next()) {
    const pugi::xml_node o = option.Node();
    int value = 0;
    bool hasValue = false;
    std::string_view text;  // data() null: no text
    for (pugi::xml_attribute a = o.first_attribute();; a = a.next_attribute()) {
      const char* n = a.name();
      if (!*n) break;  // past the last attribute (none has an empty name)
      const char* v = a.value();
      const AttrName name(n, v);
      if (Is(name, "value")) {
        rd.IntValue(o, n, v, value);
        hasValue = true;
      } else if (Is(name, "text")) {
        rd.TextValue(o, n, v, text);
      }
    }
    if (!hasValue) rd.Fail(o, "attribute value is missing");
    if (!rd.Ok()) return;
    tagParamOption* target = nullptr;
    for (tagParamOption& p : options)
      if (p.value == value) {
        target = &p;
        break;
      }
    if (!target) {
      CLog::Instance()->Debug("%s: code %s has no option %d; its text is not used", qUtf8Printable(rd.Path()),
                              qUtf8Printable(code), value);
      continue;
    }
    if (text.data()) plan.AddShared(&target->text, text);
    if (depth < kMaxOptionDepth && o.first_child()) PlanOptionTexts(rd, o, target->subOptions, code, depth + 1, plan);
  }
}

}  // namespace

void ReadOptions(CXmlReader& rd, pugi::xml_node parent, std::vector<tagParamOption>& out, int depth) {
  NamedChildren option(parent, "Option");
  if (!option) return;
  if (depth > kMaxOptionDepth) {
    rd.Fail(option.Node(), QString("options nested deeper than %1 levels").arg(kMaxOptionDepth));
    return;
  }
  constexpr size_t kUsualOptions = 8;  // one allocation for most lists
  out.reserve(kUsualOptions);
  int count = 0;
  for (; option; option.Next()) {
    const pugi::xml_node o = option.Node();
    if (!rd.Count(o, count)) return;
    tagParamOption& opt = out.emplace_back();  // read in place
    bool hasValue = false;
    for (pugi::xml_attribute a = o.first_attribute();; a = a.next_attribute()) {
      const char* n = a.name();
      if (!*n) break;  // past the last attribute (none has an empty name)
      const char* v = a.value();
      const AttrName name(n, v);
      if (Is(name, "value")) {
        rd.IntValue(o, n, v, opt.value);
        hasValue = true;
      } else if (Is(name, "kind")) {
        rd.IntValue(o, n, v, opt.kind);
      } else if (Is(name, "text")) {
        rd.SharedTextValue(o, n, v, opt.text);
      } else {
        rd.Unknown(o, n);
      }
    }
    if (!hasValue) rd.Fail(o, "attribute value is missing");
    if (o.first_child()) ReadOptions(rd, o, opt.subOptions, depth + 1);
    if (!rd.Ok()) return;  // the caller drops what was read
  }
}

int CFunParamCatalogXml::GetFunCodeGroups(std::vector<tagFCodeGroup>* groups, EnumFCLimitType level) {
  if (!groups) return 0;
  CXmlReader rd(file_);
  std::vector<tagFCodeGroup> out;
  if (rd.ExpectRoot(kRootMain)) {
    int groupCount = 0;
    int codeCount = 0;
    // Groups of a definition are of about the same size: each list is reserved
    // for as many codes as the group before had (one that grows only costs moves).
    size_t usualCodes = 16;
    for (NamedChildren groupNode(file_.Root(), "Group"); groupNode; groupNode.Next()) {
      const pugi::xml_node g = groupNode.Node();
      if (!rd.Count(g, groupCount)) break;
      tagFCodeGroup& group = out.emplace_back();
      QString groupNumber;
      rd.RequiredText(g, "number", groupNumber);
      rd.Int(g, "value", group.groupValue);
      rd.Int(g, "axisOffset", group.axisOffset);
      group.codes.reserve(usualCodes);
      for (NamedChildren code(g, "Code"); code; code.Next()) {
        const pugi::xml_node c = code.Node();
        if (!rd.Count(c, codeCount)) break;
        tagFCodeDefine& d = group.codes.emplace_back();  // read in place
        ReadCode(rd, c, d);
        if (!rd.Ok()) break;
        d.groupNumber = groupNumber;  // while the record is at hand
      }
      if (!rd.Ok()) break;
      usualCodes = std::max(usualCodes, group.codes.size());
      if (level > 0) std::erase_if(group.codes, [&](const tagFCodeDefine& d) { return d.accessLevel > level; });
    }
  }
  return Deliver(rd, std::move(out), groups, "no code of the file is used");
}

int CFunParamCatalogXml::GetLanguageTexts(std::vector<tagFCodeGroup>* groups) {
  if (!groups) return 0;
  CXmlReader rd(file_);
  if (!rd.ExpectRoot(kRootLanguage)) {
    rd.Report("no text of the file is used");
    return 0;
  }
  // The records in definition order, and for each the language entry it takes its texts from.
  struct Source {
    pugi::xml_node node;
    std::string_view name{};  // data() null: the entry has none
    std::string_view remark{};
  };
  std::vector<tagFCodeDefine*> records;
  std::unordered_map<QString, std::vector<tagFCodeGroup*>, TextHash> groupsByNumber;
  for (tagFCodeGroup& g : *groups) {
    if (!g.codes.empty()) groupsByNumber[g.codes.front().groupNumber].push_back(&g);
    for (tagFCodeDefine& d : g.codes) records.push_back(&d);
  }
  std::vector<Source> sources(records.size());
  // Language files list their codes in definition order: each entry is first
  // tried against the record after the last one matched; the index of first
  // records by number is built only when that fails.
  std::unordered_map<std::u16string_view, size_t, TextHash> firstRecord;
  auto indexRecords = [&] {
    if (!firstRecord.empty()) return;
    firstRecord.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) firstRecord.emplace(View(records[i]->number), i);
  };
  size_t cursor = 0;
  TextPlan plan(rd.Pool());
  plan.Reserve(records.size() * 2);  // a name a code and about as many option texts to begin with
  auto planTexts = [&](size_t k, const Source& src) {
    tagFCodeDefine* d = records[k];
    if (src.name.data()) plan.Add(&d->name, src.name);
    if (src.remark.data()) plan.Add(&d->remark, src.remark);
    PlanOptionTexts(rd, src.node, d->options, d->number, 1, plan);
  };
  int groupCount = 0;
  int codeCount = 0;
  for (NamedChildren groupNode(file_.Root(), "Group"); groupNode; groupNode.Next()) {
    const pugi::xml_node g = groupNode.Node();
    if (!rd.Count(g, groupCount)) break;
    QString number;
    rd.RequiredText(g, "number", number);
    std::string_view name;
    if (const pugi::xml_attribute a = g.attribute("name"); a && rd.TextValue(g, a.name(), a.value(), name))
      if (const auto it = groupsByNumber.find(number); it != groupsByNumber.end())
        for (tagFCodeGroup* group : it->second) plan.AddGroupName(group, name);
    for (NamedChildren code(g, "Code"); code; code.Next()) {
      const pugi::xml_node c = code.Node();
      if (!rd.Count(c, codeCount)) break;
      Source src{c};
      std::string_view codeNumber;
      for (pugi::xml_attribute a = c.first_attribute();; a = a.next_attribute()) {
        const char* n = a.name();
        if (!*n) break;  // past the last attribute (none has an empty name)
        const char* v = a.value();
        const AttrName name(n, v);
        if (Is(name, "number")) rd.TextValue(c, n, v, codeNumber);
        else if (Is(name, "name")) rd.TextValue(c, n, v, src.name);
        else if (Is(name, "remark")) rd.TextValue(c, n, v, src.remark);
      }
      if (codeNumber.empty()) rd.Fail(c, "attribute number is missing");
      if (!rd.Ok()) break;
      size_t k = cursor;
      if (k >= records.size() || !SameNumber(records[k]->number, codeNumber)) {
        indexRecords();
        const auto it = firstRecord.find(NumberKey(codeNumber).View());
        if (it == firstRecord.end()) {
          CLog::Instance()->Debug("%s: no code %s in the definition; its texts are not used",
                                  qUtf8Printable(file_.Path()), codeNumber.data());
          continue;
        }
        k = it->second;
      }
      if (!sources[k].node) {
        sources[k] = src;
        planTexts(k, src);  // while the entry's options are at hand
      }
      cursor = k + 1;
    }
    if (!rd.Ok()) break;
  }
  // A code the language file does not name itself takes the texts of the
  // first entry for its number (a number defined twice, named once).
  std::unordered_map<std::u16string_view, size_t, TextHash> named;
  bool namedBuilt = false;
  for (size_t i = 0; rd.Ok() && i < records.size(); ++i) {
    if (sources[i].node) continue;
    if (!namedBuilt) {
      for (size_t j = 0; j < records.size(); ++j)
        if (sources[j].node) named.emplace(View(records[j]->number), j);
      namedBuilt = true;
    }
    if (const auto it = named.find(View(records[i]->number)); it != named.end()) planTexts(i, sources[it->second]);
  }
  if (!rd.Ok()) {
    rd.Report("no text of the file is used");
    return 0;
  }
  plan.Apply();
  return 1;
}

}  // namespace defstore
