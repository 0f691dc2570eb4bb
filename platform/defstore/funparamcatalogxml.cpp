// The parameter-definition queryer: loading, the main definition file and its
// language file.
#include "funparamcatalogxml.h"

#include <QHash>
#include <climits>
#include <cstring>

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

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// One <Code> of the main file.
void ReadCode(CXmlReader& rd, pugi::xml_node c, tagFCodeDefine& d) {
  bool hasMax = false;
  bool hasDefault = false;
  for (pugi::xml_attribute a : c.attributes()) {
    const char* n = a.name();
    switch (n[0]) {
      case 'a':
        if (Is(n, "address")) { rd.Unsigned(c, a, d.regAddr); continue; }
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
          rd.Text(c, a, d.defaultText);
          if (d.defaultText != "-") rd.Int(c, a, d.defaultValue);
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
        if (Is(n, "range")) { rd.Text(c, a, d.rangeText); continue; }
        if (Is(n, "remark")) { rd.Text(c, a, d.remark); continue; }
        break;
      case 's':
        if (Is(n, "signed")) { rd.Int(c, a, d.signedFlag); continue; }
        break;
      case 'u':
        if (Is(n, "unit")) { rd.Text(c, a, d.unit); continue; }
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
  if (!c.attribute("address")) rd.Fail(c, "attribute address is missing");
  if (d.width != kWidth16 && d.width != kWidth32) rd.Fail(c, QString("width %1 is neither 16 nor 32").arg(d.width));
  if (d.decimals < 0 || d.decimals > kMaxDecimals)
    rd.Fail(c, QString("decimals %1 outside 0..%2").arg(d.decimals).arg(kMaxDecimals));
  if (!hasMax) d.maximum = d.width == kWidth16 ? (d.signedFlag ? SHRT_MAX : USHRT_MAX) : INT_MAX;
  if (!hasDefault) d.defaultText = "-";
  ReadOptions(rd, c, d.options, 1);
}

// Language texts of one option list, matched by value.
void ApplyOptionTexts(CXmlReader& rd, pugi::xml_node parent, std::vector<tagParamOption>& options, const QString& code,
                      int depth) {
  for (pugi::xml_node o : parent.children("Option")) {
    int value = 0;
    rd.RequiredInt(o, "value", value);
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
    rd.Text(o, "text", target->text);
    if (depth < kMaxOptionDepth) ApplyOptionTexts(rd, o, target->subOptions, code, depth + 1);
  }
}

}  // namespace

void ReadOptions(CXmlReader& rd, pugi::xml_node parent, std::vector<tagParamOption>& out, int depth) {
  int count = 0;
  for (pugi::xml_node o : parent.children("Option")) {
    if (depth > kMaxOptionDepth) {
      rd.Fail(o, QString("options nested deeper than %1 levels").arg(kMaxOptionDepth));
      return;
    }
    if (!rd.Count(o, count)) return;
    tagParamOption opt;
    rd.RequiredInt(o, "value", opt.value);
    rd.Int(o, "kind", opt.kind);
    rd.Text(o, "text", opt.text);
    ReadOptions(rd, o, opt.subOptions, depth + 1);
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
    for (pugi::xml_node g : file_.Root().children("Group")) {
      if (!rd.Count(g, groupCount)) break;
      tagFCodeGroup group;
      QString groupNumber;
      rd.RequiredText(g, "number", groupNumber);
      rd.Int(g, "value", group.groupValue);
      rd.Int(g, "axisOffset", group.axisOffset);
      for (pugi::xml_node c : g.children("Code")) {
        if (!rd.Count(c, codeCount)) break;
        tagFCodeDefine d;
        d.groupNumber = groupNumber;
        ReadCode(rd, c, d);
        if (!rd.Ok()) break;
        if (level > 0 && d.accessLevel > level) continue;
        group.codes.push_back(std::move(d));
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
  // Work on a copy so that a fault half-way leaves the caller's texts as they were.
  std::vector<tagFCodeGroup> work = *groups;
  QHash<QString, std::vector<tagFCodeDefine*>> byNumber;
  QHash<QString, std::vector<tagFCodeDefine*>> byGroup;
  for (tagFCodeGroup& g : work)
    for (tagFCodeDefine& d : g.codes) {
      byNumber[d.number].push_back(&d);
      byGroup[d.groupNumber].push_back(&d);
    }
  int groupCount = 0;
  int codeCount = 0;
  for (pugi::xml_node g : file_.Root().children("Group")) {
    if (!rd.Count(g, groupCount)) break;
    QString number;
    rd.RequiredText(g, "number", number);
    if (const pugi::xml_attribute nameAttr = g.attribute("name")) {
      QString name;
      rd.Text(g, nameAttr, name);
      for (tagFCodeDefine* d : byGroup.value(number)) d->groupName = name;
    }
    for (pugi::xml_node c : g.children("Code")) {
      if (!rd.Count(c, codeCount)) break;
      QString codeNumber;
      rd.RequiredText(c, "number", codeNumber);
      if (!rd.Ok()) break;
      const auto it = byNumber.constFind(codeNumber);
      if (it == byNumber.constEnd()) {
        CLog::Instance()->Debug("%s: no code %s in the definition; its texts are not used",
                                qUtf8Printable(file_.Path()), qUtf8Printable(codeNumber));
        continue;
      }
      for (tagFCodeDefine* d : *it) {
        rd.Text(c, "name", d->name);
        rd.Text(c, "remark", d->remark);
        ApplyOptionTexts(rd, c, d->options, codeNumber, 1);
      }
    }
    if (!rd.Ok()) break;
  }
  if (!rd.Ok()) {
    rd.Report("no text of the file is used");
    return 0;
  }
  *groups = std::move(work);
  return 1;
}

}  // namespace defstore
