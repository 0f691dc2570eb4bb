// The parameter-definition queryer: loading, the main definition file and its
// language file.
#include "funparamcatalogxml.h"

#include <unordered_map>
#include <utility>
#include <climits>
#include <cstdint>
#include <cstring>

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
  for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
    const char* n = a.name();
    switch (n[0]) {
      case 'a':
        if (Is(n, "address")) {
          rd.Unsigned(c, a, d.regAddr);
          hasAddress = true;
          continue;
        }
        if (Is(n, "attribute")) { rd.Int(c, a, d.attribute); continue; }
        if (Is(n, "access")) { rd.Int(c, a, d.accessLevel); continue; }
        break;
      case 'c':
        if (Is(n, "change")) { rd.Int(c, a, d.changeAttr); continue; }
        break;
      case 'd':
        if (Is(n, "decimals")) { rd.Int(c, a, d.decimals); continue; }
        if (Is(n, "default")) {
          hasDefault = true;
          rd.SharedText(c, a, d.defaultText);
          if (!Is(a.value(), "-")) rd.Int(c, a, d.defaultValue);
          continue;
        }
        if (Is(n, "display")) { rd.Int(c, a, d.displayType); continue; }
        break;
      case 'f':
        if (Is(n, "flag")) { rd.Int(c, a, d.noticeFlag); continue; }
        break;
      case 'm':
        if (Is(n, "min")) { rd.Int(c, a, d.minimum); continue; }
        if (Is(n, "max")) { rd.Int(c, a, d.maximum); hasMax = true; continue; }
        if (Is(n, "minCode")) { rd.Text(c, a, d.minCodeNumber); continue; }
        if (Is(n, "maxCode")) { rd.Text(c, a, d.maxCodeNumber); continue; }
        break;
      case 'n':
        if (Is(n, "number")) { rd.Text(c, a, d.number); continue; }
        if (Is(n, "name")) { rd.Text(c, a, d.name); continue; }
        break;
      case 'p':
        if (Is(n, "parse")) { rd.Int(c, a, d.parseKind); continue; }
        break;
      case 'r':
        if (Is(n, "radix")) { rd.Int(c, a, d.radixKind); continue; }
        if (Is(n, "range")) { rd.SharedText(c, a, d.rangeText); continue; }
        if (Is(n, "remark")) { rd.Text(c, a, d.remark); continue; }
        break;
      case 's':
        if (Is(n, "signed")) { rd.Int(c, a, d.signedFlag); continue; }
        break;
      case 'u':
        if (Is(n, "unit")) { rd.SharedText(c, a, d.unit); continue; }
        break;
      case 'w':
        if (Is(n, "width")) { rd.Int(c, a, d.width); continue; }
        break;
      default:
        break;
    }
    rd.Unknown(c, a);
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

// Writes the texts of a language file into the records as it reads them and
// remembers what each target held, so that a fault found later in the file
// puts every record back as it was (nothing of a faulty file is applied).
//
// Texts are moved into place wherever they can be: every copy of a shared
// text is an atomic reference count, which costs a full memory barrier while
// the load has many stores in flight.
class TextWriter {
 public:
  explicit TextWriter(CTextPool& pool) : pool_(pool) {}
  // A text of one code (a name, a remark).
  void Add(QString* target, const char* utf8) { Write(target, QString::fromUtf8(utf8)); }
  // One text for many targets in a row (a group name): converted once.
  void AddRepeated(QString* target, const char* utf8) {
    if (utf8 != last_) {
      lastText_ = QString::fromUtf8(utf8);
      last_ = utf8;
    }
    Write(target, QString(lastText_));
  }
  // A text that many codes may repeat (an option text): converted once per file.
  void AddShared(QString* target, const char* utf8) { Write(target, pool_.Get(utf8)); }
  void Reserve(size_t n) { undo_.reserve(n); }
  // Puts every target back as it was, the latest write first.
  void Undo() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) *it->first = std::move(it->second);
    undo_.clear();
  }

 private:
  void Write(QString* target, QString&& text) { undo_.emplace_back(target, std::exchange(*target, std::move(text))); }

  CTextPool& pool_;
  const char* last_ = nullptr;
  QString lastText_;
  std::vector<std::pair<QString*, QString>> undo_;
};

std::u16string_view View(const QString& s) { return TextView(s); }

// The first eight UTF-16 units of a code number packed into two words, with
// its length: equal packs of numbers of at most eight units (every number in
// practice) mean equal numbers, so the ordered matching of a language file
// compares two words instead of following each record's text.
struct PackedNumber {
  static constexpr size_t kUnits = 8;
  std::uint64_t word[2] = {0, 0};
  size_t size = 0;

  explicit PackedNumber(std::u16string_view s) : size(s.size()) {
    for (size_t i = 0; i < s.size() && i < kUnits; ++i) word[i / 4] |= std::uint64_t{s[i]} << (16 * (i % 4));
  }
  // True when the numbers are surely equal; longer numbers also compare their texts.
  bool Same(const PackedNumber& o, std::u16string_view mine, std::u16string_view other) const {
    if (size != o.size || word[0] != o.word[0] || word[1] != o.word[1]) return false;
    return size <= kUnits || mine == other;
  }
};

// A code number of the file as UTF-16 for lookups: ASCII (every number in
// practice) without an allocation, anything else through a QString.
class NumberKey {
 public:
  explicit NumberKey(const char* utf8) {
    size_t n = 0;
    for (; utf8[n]; ++n) {
      if (n == kInline || static_cast<unsigned char>(utf8[n]) >= 0x80) {
        other_ = QString::fromUtf8(utf8);
        view_ = defstore::View(other_);
        return;
      }
      inline_[n] = static_cast<char16_t>(utf8[n]);
    }
    view_ = std::u16string_view(inline_, n);
  }
  std::u16string_view View() const { return view_; }

 private:
  static constexpr size_t kInline = 32;
  char16_t inline_[kInline];
  QString other_;
  std::u16string_view view_;
};

// Plans the texts of one option list, matched by value, level by level.
void PlanOptionTexts(CXmlReader& rd, pugi::xml_node parent, std::vector<tagParamOption>& options, const QString& code,
                     int depth, TextWriter& plan) {
  for (pugi::xml_node o = FirstNamed(parent, "Option"); o; o = AfterNamed(o, "Option")) {
    int value = 0;
    bool hasValue = false;
    const char* text = nullptr;
    for (pugi::xml_attribute a = o.first_attribute(); a; a = a.next_attribute()) {
      if (Is(a.name(), "value")) {
        rd.Int(o, a, value);
        hasValue = true;
      } else if (Is(a.name(), "text")) {
        text = rd.TextRef(o, a);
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
    if (text) plan.AddShared(&target->text, text);
    if (depth < kMaxOptionDepth && o.first_child()) PlanOptionTexts(rd, o, target->subOptions, code, depth + 1, plan);
  }
}

}  // namespace

void ReadOptions(CXmlReader& rd, pugi::xml_node parent, std::vector<tagParamOption>& out, int depth) {
  pugi::xml_node first = FirstNamed(parent, "Option");
  if (!first) return;
  if (depth > kMaxOptionDepth) {
    rd.Fail(first, QString("options nested deeper than %1 levels").arg(kMaxOptionDepth));
    return;
  }
  constexpr size_t kUsualOptions = 8;  // one allocation for most lists
  out.reserve(out.size() + kUsualOptions);
  int count = 0;
  for (pugi::xml_node o = first; o; o = AfterNamed(o, "Option")) {
    if (!rd.Count(o, count)) return;
    tagParamOption opt;
    bool hasValue = false;
    for (pugi::xml_attribute a = o.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      if (Is(name, "value")) {
        rd.Int(o, a, opt.value);
        hasValue = true;
      } else if (Is(name, "kind")) {
        rd.Int(o, a, opt.kind);
      } else if (Is(name, "text")) {
        rd.SharedText(o, a, opt.text);
      } else {
        rd.Unknown(o, a);
      }
    }
    if (!hasValue) rd.Fail(o, "attribute value is missing");
    if (o.first_child()) ReadOptions(rd, o, opt.subOptions, depth + 1);
    if (!rd.Ok()) return;
    out.push_back(std::move(opt));
  }
}

int CFunParamCatalogXml::GetFunCodeGroups(std::vector<tagFCodeGroup>* groups, EnumFCLimitType level) {
  if (!groups) return 0;
  CXmlReader rd(file_);
  std::vector<tagFCodeGroup> out;
  if (rd.ExpectRoot(kRootMain)) {
    int groupCount = 0;
    int codeCount = 0;
    for (pugi::xml_node g = FirstNamed(file_.Root(), "Group"); g; g = AfterNamed(g, "Group")) {
      if (!rd.Count(g, groupCount)) break;
      tagFCodeGroup group;
      QString groupNumber;
      rd.RequiredText(g, "number", groupNumber);
      rd.Int(g, "value", group.groupValue);
      rd.Int(g, "axisOffset", group.axisOffset);
      size_t children = 0;
      for (pugi::xml_node n = g.first_child(); n; n = n.next_sibling()) ++children;
      group.codes.reserve(children);
      for (pugi::xml_node c = FirstNamed(g, "Code"); c; c = AfterNamed(c, "Code")) {
        if (!rd.Count(c, codeCount)) break;
        tagFCodeDefine& d = group.codes.emplace_back();  // read in place
        d.groupNumber = groupNumber;
        ReadCode(rd, c, d);
        if (!rd.Ok()) break;
        if (level > 0 && d.accessLevel > level) group.codes.pop_back();
      }
      if (!rd.Ok()) break;
      out.push_back(std::move(group));
    }
  }
  if (!rd.Ok()) {
    rd.Report("no code of the file is used");
    return 0;
  }
  *groups = std::move(out);
  return 1;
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
    const char* name = nullptr;
    const char* remark = nullptr;
  };
  std::vector<tagFCodeDefine*> records;
  std::unordered_map<QString, std::vector<tagFCodeGroup*>, TextHash> groupsByNumber;
  for (tagFCodeGroup& g : *groups) {
    if (!g.codes.empty()) groupsByNumber[g.codes.front().groupNumber].push_back(&g);
    for (tagFCodeDefine& d : g.codes) records.push_back(&d);
  }
  std::vector<PackedNumber> packed;
  packed.reserve(records.size());
  for (const tagFCodeDefine* d : records) packed.emplace_back(View(d->number));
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
  TextWriter plan(rd.Pool());
  plan.Reserve(records.size() * 4);  // name, group name and a few option texts a code
  auto planTexts = [&](size_t k, const Source& src) {
    tagFCodeDefine* d = records[k];
    if (src.name) plan.Add(&d->name, src.name);
    if (src.remark) plan.Add(&d->remark, src.remark);
    PlanOptionTexts(rd, src.node, d->options, d->number, 1, plan);
  };
  int groupCount = 0;
  int codeCount = 0;
  for (pugi::xml_node g = FirstNamed(file_.Root(), "Group"); g; g = AfterNamed(g, "Group")) {
    if (!rd.Count(g, groupCount)) break;
    QString number;
    rd.RequiredText(g, "number", number);
    if (const char* name = rd.TextRef(g, g.attribute("name")))
      if (const auto it = groupsByNumber.find(number); it != groupsByNumber.end())
        for (tagFCodeGroup* group : it->second)
          for (tagFCodeDefine& d : group->codes) plan.AddRepeated(&d.groupName, name);
    for (pugi::xml_node c = FirstNamed(g, "Code"); c; c = AfterNamed(c, "Code")) {
      if (!rd.Count(c, codeCount)) break;
      Source src{c};
      const char* codeNumber = nullptr;
      for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
        if (Is(a.name(), "number")) codeNumber = rd.TextRef(c, a);
        else if (Is(a.name(), "name")) src.name = rd.TextRef(c, a);
        else if (Is(a.name(), "remark")) src.remark = rd.TextRef(c, a);
      }
      if (!codeNumber || !*codeNumber) rd.Fail(c, "attribute number is missing");
      if (!rd.Ok()) break;
      const NumberKey key(codeNumber);
      const PackedNumber keyPack(key.View());
      size_t k = cursor;
      if (k >= records.size() || !packed[k].Same(keyPack, View(records[k]->number), key.View())) {
        indexRecords();
        const auto it = firstRecord.find(key.View());
        if (it == firstRecord.end()) {
          CLog::Instance()->Debug("%s: no code %s in the definition; its texts are not used",
                                  qUtf8Printable(file_.Path()), codeNumber);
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
  for (size_t i = 0; rd.Ok() && i < records.size(); ++i) {
    if (sources[i].node) continue;
    if (named.empty())
      for (size_t j = 0; j < records.size(); ++j)
        if (sources[j].node) named.emplace(View(records[j]->number), j);
    if (const auto it = named.find(View(records[i]->number)); it != named.end()) planTexts(i, sources[it->second]);
  }
  if (!rd.Ok()) {
    plan.Undo();
    rd.Report("no text of the file is used");
    return 0;
  }
  return 1;
}

}  // namespace defstore
