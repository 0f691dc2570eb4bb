// CFunCodeManage: loading the definitions, building and linking the codes,
// lookups and the changes to the code list.
#include "funcodemanage.h"

#include <algorithm>

#include "definitionfiles.h"
#include "defstore/funparamcatalog.h"
#include "log/log.h"
#include "numtext.h"
#include "paramcatalog/commandregisters.h"
#include "textbank/lanservices.h"

namespace {

constexpr int kWideWidth = 32;
constexpr unsigned kWordSpan = 0x10000;

// The texts of the change attribute (0, 1, 2; none otherwise) and of the
// attribute (1, 2, 3; " - " otherwise) in the current language, fetched once
// per load and shared by the codes.
class AttributeTexts {
 public:
  const QString& ChangeText(int a) const { return change_[ChangeIndex(a)]; }
  const QString& EffectText(int a) const { return effect_[EffectIndex(a)]; }

 private:
  static constexpr int kTexts = 4;  // three texts and the one for any other value
  static int ChangeIndex(int a) { return a >= 0 && a <= 2 ? a : 3; }
  static int EffectIndex(int a) { return a >= 1 && a <= 3 ? a - 1 : 3; }
  const QString change_[kTexts] = {LanText(356), LanText(357), LanText(358), QString()};
  const QString effect_[kTexts] = {LanText(897), LanText(898), LanText(899), QString(" - ")};
};

// Group number and index of a code number as the insertion rule compares them.
int IndexOf(const QString& number) {
  const qsizetype dash = number.indexOf('-');
  return dash < 0 ? -1 : static_cast<int>(numtext::LeadingInt(number.mid(dash + 1)));
}

}  // namespace

CFunCodeManage::CFunCodeManage() = default;
CFunCodeManage::~CFunCodeManage() {
  if (factory_) factory_->CleaseDefStore();
}

CFunCode* CFunCodeManage::Keep(std::unique_ptr<CFunCode> code) {
  pool_.push_back(std::move(code));
  return pool_.back().get();
}

IFunParamCatalog* CFunCodeManage::OpenQueryer(const QString& path) {
  if (!factory_) factory_ = std::make_unique<IQueryerCreater>();
  return factory_->CreateFunParamCatalog(path);
}

int CFunCodeManage::Load(const QString& definitionPath, const QString& languageFile, EnumFCLimitType level,
                         int loadArg) {
  definitionPath_ = definitionPath;
  languageFile_ = languageFile;
  level_ = level;
  std::vector<tagFCodeGroup> groups;
  if (!ReadDefinitions(languageFile, groups)) return 0;
  BuildCodes(groups);
  const QString base = definitionfiles::Base(definitionPath);
  LinkLimits();
  ReadSpecial(base);
  ReadSpecialTexts(base);
  LinkSpecial();
  ReadMainFace(base);
  ReadDynamic(base, loadArg);
  ReadDPFunction(base);
  ReadIndustryApp(base);
  definitionfiles::ReadOscAppConfig(definitionfiles::OscAppConfigPath(definitionPath), oscApps_);
  MarkCommandRegisters();
  return 1;
}

void CFunCodeManage::MarkCommandRegisters() {
  commandRegisters_ = cmdreg::CommandRegisters(&mainFaceControl_, &monitor_);
  // And the codes the definitions call commands (the tuning pages' run,
  // jog and analysis commands, which no home page or monitor button names).
  commandRegisters_.insert(commandRegisters_.end(), definedCommands_.begin(), definedCommands_.end());
  std::sort(commandRegisters_.begin(), commandRegisters_.end());
  commandRegisters_.erase(std::unique(commandRegisters_.begin(), commandRegisters_.end()), commandRegisters_.end());
  for (CFunCode* c : codes_) c->commandRegister = IsCommandAddress(c->regAddr) ? 1 : 0;
}

bool CFunCodeManage::IsCommandAddress(unsigned address) const {
  return std::binary_search(commandRegisters_.begin(), commandRegisters_.end(), address);
}

// The main definition file and its language file: both are needed.
int CFunCodeManage::ReadDefinitions(const QString& languageFile, std::vector<tagFCodeGroup>& groups) {
  IFunParamCatalog* q = OpenQueryer(definitionPath_);
  if (!q) {
    CLog::Instance()->Error("parameter definitions %s cannot be read; the parameter set is empty",
                            qUtf8Printable(definitionPath_));
    return 0;
  }
  int ok = q->GetFunCodeGroups(&groups, level_);
  q->Release();
  if (!ok) return 0;  // the fault is logged by the reader
  if (languageFile.isEmpty()) {
    CLog::Instance()->Error("parameter definitions %s: no language chosen; the parameter set is empty",
                            qUtf8Printable(definitionPath_));
    return 0;
  }
  const QString languagePath = definitionfiles::Base(definitionPath_) + "_" + languageFile;
  q = OpenQueryer(languagePath);
  if (!q) {
    CLog::Instance()->Error("parameter texts %s cannot be read; the parameter set is empty",
                            qUtf8Printable(languagePath));
    return 0;
  }
  ok = q->GetLanguageTexts(&groups);
  q->Release();
  return ok;
}

void CFunCodeManage::BuildCodes(std::vector<tagFCodeGroup>& groups) {
  const AttributeTexts texts;
  size_t total = 0;
  for (const tagFCodeGroup& g : groups) total += g.codes.size();
  codes_.reserve(total);
  defined_.reserve(total);  // never grows beyond: the codes keep their addresses
  for (tagFCodeGroup& g : groups) {
    for (tagFCodeDefine& d : g.codes) {
      CFunCode* c = &defined_.emplace_back();  // each code made and filled while its memory is at hand
      c->number = std::move(d.number);
      c->name = std::move(d.name);
      c->groupNumber = std::move(d.groupNumber);
      c->groupName = std::move(d.groupName);
      c->remark = std::move(d.remark);
      c->signedFlag = d.signedFlag;
      c->changeAttr = d.changeAttr;
      c->attribute = d.attribute;
      c->attributeText = texts.EffectText(d.attribute);
      c->changeAttrText = texts.ChangeText(d.changeAttr);
      c->width = d.width;
      c->regAddr = d.regAddr;
      if (d.command != 0) definedCommands_.push_back(d.regAddr);
      c->minimum = d.minimum;
      c->maximum = d.maximum;
      c->minCodeNumber = std::move(d.minCodeNumber);
      c->maxCodeNumber = std::move(d.maxCodeNumber);
      c->rangeText = std::move(d.rangeText);
      c->defaultValue = d.defaultValue;
      c->defaultText = std::move(d.defaultText);
      c->decimals = d.decimals;
      c->displayType = d.displayType;
      c->unit = std::move(d.unit);
      c->noticeFlag = d.noticeFlag;
      c->radixKind = d.radixKind;
      c->parseKind = d.parseKind;
      c->accessLevel = d.accessLevel;
      c->axisOffset = g.axisOffset;
      c->groupValue = g.groupValue;
      c->axisViewNumber = g.axisOffset ? c->GetShaftViewFunCodeNum() : c->number;
      if (g.axisOffset) c->axisViewGroupNumber = c->GetShaftViewGroupNum();
      else c->axisViewGroupNumber = c->groupNumber;
      c->options = std::move(d.options);
      long long v = std::max(d.defaultValue, d.minimum);
      if (v < 0 && d.signedFlag && d.width != kWideWidth) v += kWordSpan;
      c->curValue = c->amendValue = static_cast<unsigned>(v);
      codes_.push_back(c);
    }
    // The group's records, emptied by the moves above, are freed while they
    // are still in the cache rather than in one pass over all of them later.
    std::vector<tagFCodeDefine>().swap(g.codes);
  }
  codeCount_ = static_cast<int>(codes_.size());
  RebuildIndex();
}

void CFunCodeManage::RebuildIndex() { index_.Build(codes_); }

void CFunCodeManage::LinkLimits() {
  for (CFunCode* c : codes_) {
    if (!c->minCodeNumber.isEmpty()) c->minCode = FindByNumber(c->minCodeNumber);
    if (!c->maxCodeNumber.isEmpty()) c->maxCode = FindByNumber(c->maxCodeNumber);
  }
}

CFunCode* CFunCodeManage::FindByNumber(const QString& number) const { return index_.ByNumber(number); }
CFunCode* CFunCodeManage::FindByAddress(unsigned address) const { return index_.ByAddress(address); }

CFunCode* CFunCodeManage::CreateByAddress(unsigned address, unsigned width) {
  if (CFunCode* c = FindByAddress(address)) return c;
  auto bare = std::make_unique<CFunCode>();
  bare->width = static_cast<int>(width);
  bare->regAddr = address;
  CFunCode* c = Keep(std::move(bare));
  extraCodes_.push_back(c);
  return c;
}

int CFunCodeManage::AddFunCode(const CFunCode* code) {
  if (!code) return 0;
  CFunCode* added = Keep(std::make_unique<CFunCode>(code));
  added->commandRegister = IsCommandAddress(added->regAddr) ? 1 : 0;
  const QString& group = added->groupNumber;
  const int index = IndexOf(added->number);
  const QString groupRest = group.mid(1);
  const unsigned groupValue = numtext::LeadingHex(groupRest);
  size_t fallback = 0;
  bool groupSeen = false;
  size_t at = codes_.size() + 1;  // not found yet
  for (size_t i = 0; i < codes_.size(); ++i) {
    const CFunCode* c = codes_[i];
    if (!c->groupNumber.isEmpty() && !group.isEmpty() && c->groupNumber[0] == group[0] &&
        numtext::LeadingHex(c->groupNumber.mid(1)) <= groupValue)
      fallback = i + 1;
    if (c->groupNumber == group) {
      if (IndexOf(c->number) >= index) {
        at = i;
        break;
      }
      groupSeen = true;
    } else if (groupSeen) {
      at = i;
      break;
    }
  }
  if (at > codes_.size()) at = fallback;
  codes_.insert(codes_.begin() + static_cast<std::ptrdiff_t>(at), added);
  codeCount_ = static_cast<int>(codes_.size());
  RebuildIndex();
  return 1;
}

int CFunCodeManage::DeleteFunCode(const QString& number) {
  const auto it = std::find_if(codes_.begin(), codes_.end(), [&](const CFunCode* c) { return c->number == number; });
  if (it == codes_.end()) return 0;
  codes_.erase(it);  // the object stays in the pool: other lists may still point to it
  codeCount_ = static_cast<int>(codes_.size());
  RebuildIndex();
  return 1;
}

void CFunCodeManage::ModifyFunCodeAttri() {
  for (tagVariableFCode& link : links_)
    if (link.selector) link.selector->UpdateAffectFCode(&link, link.selector->GetCurValue());
}

int CFunCodeManage::ChangeLanguage(const QString& languageFile) {
  languageFile_ = languageFile;
  // The definitions are read again in the new language and their texts given
  // to the codes by position; when they cannot be read the codes keep theirs.
  std::vector<tagFCodeGroup> groups;
  if (!languageFile.isEmpty() && ReadDefinitions(languageFile, groups)) {
    size_t pos = 0;
    for (tagFCodeGroup& g : groups)
      for (tagFCodeDefine& d : g.codes) {
        if (pos >= codes_.size()) break;  // a shortened code list keeps what it has
        CFunCode* c = codes_[pos++];
        c->name = std::move(d.name);
        c->groupName = std::move(d.groupName);
        c->remark = std::move(d.remark);
        c->options = std::move(d.options);
      }
  }
  if (languageFile.isEmpty()) return 0;
  IFunParamCatalog* q = OpenQueryer(definitionfiles::Base(definitionPath_) + "_SPECIAL_" + languageFile);
  if (!q) return 0;
  q->GetOscParTexts(&osc_);
  q->GetMonitorControlTexts(&monitor_);
  q->GetUnitOverrideTexts(&unitOverrides_);
  q->GetErrorInfos(&errors_, &warnings_);
  q->Release();
  ApplyUnitOverrides();
  return 1;
}
