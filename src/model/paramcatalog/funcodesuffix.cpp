// CFunCodeManage: the suffix files of a definition and the links they make:
// terminal, oscilloscope, monitor, version, unit and tuning lists
// ("_SPECIAL.xml" and its language file), home-page codes ("_IMainFace.xml"
// or its language file),
// selector links ("_DYNAMIC.xml"), PDO maps ("_DPFuntion.xml") and
// industry applications ("_APP.xml"). A missing suffix file leaves its lists
// empty.
#include <QFileInfo>
#include <unordered_map>

#include "defstore/funparamcatalog.h"
#include "defstore/texthash.h"
#include "funcodemanage.h"
#include "numtext.h"

namespace {

constexpr int kDisplayDI = 5;
constexpr int kDisplayDI2 = 6;
constexpr int kDisplayDO = 7;
constexpr int kDisplayDO2 = 8;

// A bare code: register address (and number) only.
std::unique_ptr<CFunCode> Bare(const QString& number, unsigned address) {
  auto c = std::make_unique<CFunCode>();
  c->number = number;
  c->regAddr = address;
  return c;
}

}  // namespace

void CFunCodeManage::ReadSpecial(const QString& base) {
  IFunParamCatalog* q = OpenQueryer(base + "_SPECIAL.xml");
  if (!q) return;
  q->GetTermsStatus(&termsStatus_, &termsFunStatus_);
  q->GetOscParInfo(&osc_);
  q->GetMonitorControl(&monitor_);
  q->GetDeviceVersions(&versions_);
  q->GetUnitOverrides(&unitOverrides_);
  q->GetTuneFCodes(&tunes_, &tuneToStop_, &tuneToError_);
  q->Release();
}

void CFunCodeManage::ReadSpecialTexts(const QString& base) {
  if (languageFile_.isEmpty()) return;
  IFunParamCatalog* q = OpenQueryer(base + "_SPECIAL_" + languageFile_);
  if (!q) return;
  q->GetOscParTexts(&osc_);
  q->GetMonitorControlTexts(&monitor_);
  q->GetUnitOverrideTexts(&unitOverrides_);
  q->GetErrorInfos(&errors_, &warnings_);
  q->Release();
}

void CFunCodeManage::LinkSpecial() {
  // 1. Terminal lists by display type.
  for (CFunCode* c : codes_) {
    switch (c->displayType) {
      case kDisplayDI: diTerms_.push_back(c); break;
      case kDisplayDO: doTerms_.push_back(c); break;
      case kDisplayDI2: di2Terms_.push_back(c); break;
      case kDisplayDO2: do2Terms_.push_back(c); break;
      default: break;
    }
  }
  // 2, 3. Terminal-state entries and oscilloscope channels take the LAST code of their number.
  std::unordered_map<QString, CFunCode*, TextHash> last;
  if (!termsStatus_.empty() || !termsFunStatus_.empty() || !osc_.channels.empty()) {
    last.reserve(codes_.size());
    for (CFunCode* c : codes_) last[c->number] = c;
  }
  auto lastOf = [&last](const QString& number) {
    const auto it = last.find(number);
    return it == last.end() ? nullptr : it->second;
  };
  for (tagTermsStatusFCode& t : termsStatus_) t.code = lastOf(t.number);
  for (tagTermsStatusFCode& t : termsFunStatus_) t.code = lastOf(t.number);
  for (tagChannelPar& ch : osc_.channels)
    if (!ch.number.isEmpty()) ch.code = lastOf(ch.number);
  // 4. A bare code for each of the four monitor control entries, at the
  // entry's address. An entry the definition leaves out still gets one (its
  // `present` flag tells); its digit field is empty, so it reads as no state.
  monitor_.statusWord.code = Keep(Bare(monitor_.statusWord.number, monitor_.statusWord.regAddr));
  for (tagStatusEntry* e : {static_cast<tagStatusEntry*>(&monitor_.runStatus), &monitor_.fault, &monitor_.faultSub})
    e->code = Keep(Bare(e->number, e->regAddr));
  // 5. Version entries get copies of their codes, current value 0.
  for (tagDeviceVersion& v : versions_) {
    if (v.number.isEmpty()) continue;
    if (const CFunCode* def = FindByNumber(v.number)) {
      CFunCode* copy = Keep(std::make_unique<CFunCode>(def));
      copy->curValue = 0;
      v.code = copy;
    }
  }
  // 6. Unit overrides.
  ApplyUnitOverrides();
  // 7. Tuning codes.
  for (tagTUNE& t : tunes_)
    if (!t.number.isEmpty()) t.code = FindByNumber(t.number);
}

void CFunCodeManage::ApplyUnitOverrides() {
  for (const tagUnitOverride& o : unitOverrides_) {
    // An override whose text the language file does not give keeps the defined unit.
    if (o.number.isEmpty() || o.unit.isEmpty()) continue;
    if (CFunCode* c = FindByNumber(o.number)) c->unit = o.unit;
  }
}

void CFunCodeManage::ReadMainFace(const QString& base) {
  // The home-page file of the definitions' language ("_IMainFace_LanEng.xml")
  // where the definition has one, else the one of no language.
  IFunParamCatalog* q = nullptr;
  if (!languageFile_.isEmpty() && QFileInfo::exists(base + "_IMainFace_" + languageFile_))
    q = OpenQueryer(base + "_IMainFace_" + languageFile_);
  if (!q) q = OpenQueryer(base + "_IMainFace.xml");
  if (!q) return;
  // What home-page monitor and control codes share: the address comes from the remark text.
  auto homeCode = [](const tagFCodeDefine& d) {
    CFunCode c;
    c.number = d.number;
    c.name = d.name;
    c.remark = d.remark;
    c.width = d.width;
    c.regAddr = numtext::AddressText(d.remark);
    c.defaultValue = d.defaultValue;
    return c;
  };
  std::vector<tagFCodeDefine> input;
  if (q->GetMainFaceMonitor(&input)) {
    mainFaceMonitor_.clear();
    for (const tagFCodeDefine& d : input) {
      CFunCode c = homeCode(d);
      c.signedFlag = d.signedFlag;
      c.decimals = d.decimals;
      c.unit = d.unit;
      c.parseKind = d.parseKind;
      for (const tagParamOption& o : d.options) c.options.push_back({o.value, o.text, 0, {}});
      mainFaceMonitor_.push_back(std::move(c));
    }
  }
  input.clear();
  if (q->GetMainFaceControl(&input)) {
    mainFaceControl_.clear();
    for (const tagFCodeDefine& d : input) {
      CFunCode c = homeCode(d);
      c.amendValue = static_cast<unsigned>(d.defaultValue);
      mainFaceControl_.push_back(std::move(c));
    }
  }
  q->Release();
}

void CFunCodeManage::ReadDynamic(const QString& base, int loadArg) {
  if (IFunParamCatalog* q = OpenQueryer(base + "_DYNAMIC.xml")) {
    q->GetVariableFCodes(&links_);
    q->Release();
  }
  // Link: for each code, the first link whose selector it is makes it that
  // link's selector; every link before that one gives the code to its first
  // entry of that number. Equivalent to walking every code against every
  // link in order, with the lookups indexed.
  std::unordered_map<QString, qsizetype, TextHash> firstSelectorLink;
  std::vector<std::unordered_map<QString, tagAffectFCode*, TextHash>> firstEntry(links_.size());
  for (size_t l = 0; l < links_.size(); ++l) {
    firstSelectorLink.emplace(links_[l].selectorNumber, static_cast<qsizetype>(l));  // the first link wins
    for (tagAffectFCode& e : links_[l].entries) firstEntry[l].emplace(e.number, &e);
  }
  if (!links_.empty()) {
    const qsizetype none = static_cast<qsizetype>(links_.size());
    for (CFunCode* c : codes_) {
      const auto sel = firstSelectorLink.find(c->number);
      const qsizetype s = sel == firstSelectorLink.end() ? none : sel->second;
      for (qsizetype l = 0; l < s; ++l) {
        const auto& entries = firstEntry[static_cast<size_t>(l)];
        if (const auto e = entries.find(c->number); e != entries.end()) e->second->code = c;
      }
      if (s < none) {
        tagVariableFCode& link = links_[static_cast<size_t>(s)];
        link.selector = c;
        c->selectorFlag = 1;
        c->selectorLink = &link;
      }
    }
  }
  // Links of kind 0 are applied once, with the column the load argument picks.
  for (tagVariableFCode& link : links_) {
    if (link.kind != 0) continue;
    qsizetype column = link.selectorValues.isEmpty() ? 1 : link.selectorValues.size() + 1;
    for (qsizetype i = 0; i < link.selectorValues.size(); ++i)
      if (numtext::LeadingInt(link.selectorValues[i]) >= loadArg) {
        column = i;
        break;
      }
    for (tagAffectFCode& e : link.entries) {
      if (e.kind != 0 || !e.code || column >= e.texts.size()) continue;  // no text for that column
      e.code->decimals = static_cast<int>(CFunCode::TurnMinUnit(e.texts[column]));
      e.code->rangeText = e.code->GetFunCodeArea();
    }
  }
}

void CFunCodeManage::ReadDPFunction(const QString& base) {
  rpdoCodes_.clear();
  tpdoCodes_.clear();
  rpdoGroups_.clear();
  tpdoGroups_.clear();
  if (IFunParamCatalog* q = OpenQueryer(base + "_DPFuntion.xml")) {
    q->GetRPFunCodes(&rpCodesIn_);
    q->GetTPFunCodes(&tpCodesIn_);
    q->GetTPDOGroups(&tpGroupsIn_);
    q->GetRPDOGroups(&rpGroupsIn_);
    q->Release();
  }
  auto address = [](const QString& decimal) { return static_cast<unsigned>(numtext::LeadingInt(decimal)); };
  for (const tagPDOFCode& p : rpCodesIn_) rpdoCodes_.push_back(Keep(Bare(p.number, address(p.address))));
  for (const tagPDOFCode& p : tpCodesIn_) tpdoCodes_.push_back(Keep(Bare(p.number, address(p.address))));
  auto build = [&](const std::vector<tagPDOGroupDefine>& in, std::map<int, std::map<int, _PeerFun>>& out) {
    for (const tagPDOGroupDefine& g : in) {
      std::map<int, _PeerFun> entries;
      for (const tagPDOEntryDefine& e : g.entries) {
        _PeerFun f;
        f.mapCode = Keep(Bare(e.number1, address(e.address1)));
        f.secondCode = Keep(Bare(e.number2, address(e.address2)));
        entries[e.key] = f;  // a later entry of the same key replaces it
      }
      out[g.key] = std::move(entries);  // likewise a later group
    }
  };
  build(rpGroupsIn_, rpdoGroups_);
  build(tpGroupsIn_, tpdoGroups_);
  rpCodesIn_.clear();
  tpCodesIn_.clear();
  rpGroupsIn_.clear();
  tpGroupsIn_.clear();
}

void CFunCodeManage::ReadIndustryApp(const QString& base) {
  IFunParamCatalog* q = OpenQueryer(base + "_APP.xml");
  if (!q) return;
  q->GetIndustryApp(&apps_);
  q->Release();
  for (tagIndustryAppFCode& a : apps_) a.code = FindByNumber(a.number);
}
