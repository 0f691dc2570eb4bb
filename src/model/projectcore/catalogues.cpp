/*
 * Fetches the installed boot lists into the shared project data, opens single catalogue files and
 * completes selectable models from a boot list. The lists are kept in the CProjData object, so
 * each loader fills a list that later calls and ProductLineName read. Number texts and picture
 * names are replaced in place right after a fetch. The openers leave their queryer loaded with the
 * file they opened, and the caller then reads the entry through that same queryer.
 */
#include "catalogues.h"

#include "log/log.h"
#include "numbertext.h"
#include "textbank/lanservices.h"
#include "win/paths.h"

namespace {

// The folder names end in a slash because Picture joins the parts without adding one.
const char* const kEquipFolder = "EquipIntroduction/";
const char* const kIndustryFolder = "IndustryApp/";
const char* const kPictureExtension = ".bmp";

// A boot list is loaded again while it holds at most this many entries.
constexpr size_t kReloadedListSize = 1;

// Without a language service the number itself is returned, so a title is still shown.
QString TextOfNumber(const QString& number) {
  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  return lan ? lan->GetLanText(numbertext::Int(number)) : number;
}

bool IsSafeKey(const QString& key) { return win::IsSafePathComponent(key); }

}  // namespace

QString CCatalogues::Picture(const char* folder, const QString& name) const {
  return d_.deviceFolder + folder + name + kPictureExtension;
}

// A level of a boot list: its picture becomes a path, its title and
// description (where it has one) the texts of their numbers.
template <class Rec>
void CCatalogues::Resolve(Rec& r, const char* folder) const {
  // This may run just once per record: the path replaces the bare name in the same field, and a
  // second run would put the folder in front of it again.
  r.strPicture = Picture(folder, r.strPicture);
  r.strTitle = TextOfNumber(r.strTitle);
  // The requires test drops this line at compile time for record types that have no
  // strDescription, so one template serves every level.
  if constexpr (requires { r.strDescription; }) r.strDescription = TextOfNumber(r.strDescription);
}

std::vector<_IndustryEquipBoot_>* CCatalogues::LoadIndustryBoot() {
  std::vector<_IndustryEquipBoot_>& list = d_.industryList;
  if (list.size() > kReloadedListSize) return &list;
  IXEquipmentQueryer* q = d_.BootQueryer();
  // The file has to be loaded before its list can be taken; the short-circuit keeps that order and
  // stops at the first step that fails.
  if (!q || !q->LoadIndustryBoot(d_.industryBootFile) || !q->GetIndustryBootList(&list)) return nullptr;
  for (_IndustryEquipBoot_& i : list) {
    Resolve(i, kIndustryFolder);
    for (_IndustryProductLine_& p : i.productLines) Resolve(p, kIndustryFolder);
  }
  return &list;
}

// Shared by the equipment and module lists, so pictures of modules are also looked up in the
// equipment folder.
bool CCatalogues::LoadBoot(std::vector<_EquipmentInfo_>& list, const QString& file) {
  if (list.size() > kReloadedListSize) return true;
  IXEquipmentQueryer* q = d_.BootQueryer();
  if (!q || !q->LoadEquipBoot(file) || !q->GetEquipBootList(&list)) return false;
  for (_EquipmentInfo_& e : list) {
    Resolve(e, kEquipFolder);
    for (_DeviceSeriesInfo_& s : e.series) {
      Resolve(s, kEquipFolder);
      for (_DeviceBasicInfo_& m : s.models) Resolve(m, kEquipFolder);
    }
  }
  return true;
}

// The pointer refers to the list inside the project data; the caller does not own it.
std::vector<_EquipmentInfo_>* CCatalogues::LoadEquipmentBoot() {
  return LoadBoot(d_.equipmentList, d_.equipmentBootFile) ? &d_.equipmentList : nullptr;
}

std::vector<_EquipmentInfo_>* CCatalogues::LoadModuleBoot() {
  return LoadBoot(d_.moduleList, d_.moduleBootFile) ? &d_.moduleList : nullptr;
}

// The results are ignored, so a list that cannot be loaded does not keep the others from loading.
void CCatalogues::LoadSoftwaveCollectInfo() {
  LoadIndustryBoot();
  LoadEquipmentBoot();
  LoadModuleBoot();
}

// Reads the industry list as it stands and does not load it, so the name is empty until
// LoadIndustryBoot has filled the list.
QString CCatalogues::ProductLineName(const QString& industryKey, const QString& productLineKey) const {
  for (const _IndustryEquipBoot_& i : d_.industryList) {
    if (i.strKey != industryKey) continue;
    for (const _IndustryProductLine_& p : i.productLines)
      if (p.strKey == productLineKey) return p.strTitle;
  }
  return QString();
}

int CCatalogues::OpenDeviceCatalogue(const _DeviceModel* model) {
  if (!model || !IsSafeKey(model->strEquipment)) return 0;
  IXModelCatalog* q = d_.ModelCatalog();
  if (!q || !q->LoadFile(d_.deviceFolder + model->strEquipment + "/DeviceInfoBoot.xml")) return 0;
  return q->FindModel(model);
}

int CCatalogues::OpenModuleCatalogue(const _DeviceModel* model) {
  if (!model || !IsSafeKey(model->strEquipment)) return 0;
  IXModuleQueryer* q = d_.ModuleQueryer();
  if (!q || !q->LoadFile(d_.deviceFolder + model->strEquipment + "/Module/ModuleInfoBoot.xml")) return 0;
  return q->FindModel(model);
}

// The key is taken by value because an empty one is replaced by the open project's key. The check
// of the folder name comes after that, so it covers the project's key as well.
int CCatalogues::OpenIndustryCatalogue(QString industryKey) {
  if (industryKey.isEmpty()) {
    if (!d_.InIndustryMode()) return 0;
    _IndustryRecord_ record;
    d_.industry->GetIndustryRecord(record);
    industryKey = record.strIndustryFolder;
  }
  if (!IsSafeKey(industryKey)) {
    CLog::Instance()->Error("industry key \"%s\" is not a plain folder name; its catalogue is not opened",
                            qUtf8Printable(industryKey));
    return 0;
  }
  IXIndustryQueryer* q = d_.IndustryQueryer();
  return q && q->LoadFile(d_.deviceFolder + kIndustryFolder + industryKey + "/IndustryInfo.xml") ? 1 : 0;
}

void CCatalogues::CompleteSelModels(std::vector<_SelModelInfo>& list, const std::vector<_EquipmentInfo_>& boot,
                                    bool versions) {
  for (_SelModelInfo& entry : list) {
    const _DeviceBasicInfo_* found = nullptr;
    for (const _EquipmentInfo_& e : boot) {
      if (e.strKey != entry.strEquipment) continue;
      for (const _DeviceSeriesInfo_& s : e.series) {
        if (s.strKey != entry.strModel) continue;
        for (const _DeviceBasicInfo_& m : s.models)
          if (m.strKey == entry.strDetail) {
            found = &m;
            break;
          }
        // The first key match on each level is final: if the model is not in that series, a later
        // series or product line with the same key is not searched.
        break;
      }
      break;
    }
    if (!found) continue;
    entry.strCatalogueText = found->strCatalogue;
    entry.strDisplayText = found->strTitle;
    entry.strPicturePath = found->strPicture;
    // first() and last() need a non-empty list. The low and high versions follow the list's order;
    // they are not compared.
    if (versions && !found->versions.isEmpty()) {
      entry.strLowVersion = found->versions.first();
      entry.strVersion = found->versions.last();
    }
  }
}
