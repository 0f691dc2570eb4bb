// CEquipmentQueryerXml: the boot lists over our XML schema (SCHEMA.md,
// "Boot lists"). The whole file is read at load, so a faulty file is
// refused at once and the Get... operations only copy.
#include <memory>

#include "catalogxml.h"
#include "defstore/equipmentqueryer.h"

namespace defstore {

namespace {

const char* const kRootIndustryBoot = "IndustryBoot";
const char* const kRootEquipmentBoot = "EquipmentBoot";

// Only the list of the last successful load can be read: loaded_ says which kind that was, and
// each getter answers for its own kind alone. Loading one kind does not empty the vector of the
// other, but it does close its getter; a failed load closes both.
class CEquipmentQueryerXml : public IXEquipmentQueryer {
 public:
  int LoadIndustryBoot(const QString& path) override;
  int GetIndustryBootList(std::vector<_IndustryEquipBoot_>* list) override;
  int LoadEquipBoot(const QString& path) override;
  int GetEquipBootList(std::vector<_EquipmentInfo_>* list) override;

 private:
  enum class Loaded { Nothing, Industries, Equipment };
  Loaded loaded_ = Loaded::Nothing;
  std::vector<_IndustryEquipBoot_> industries_;
  std::vector<_EquipmentInfo_> equipment_;
};

// The attributes every level of a boot list shares.
template <class Rec>
void ReadLeading(CAttrs& a, Rec& r) {
  a.Int("id", r.nId);
  a.Text("text", r.strText);
  // The key is the one leading attribute a record must have. Key and picture go through Name
  // because they become parts of paths; a missing picture is no fault.
  a.Name("key", r.strKey, CAttrs::kRequired);
  a.Text("title", r.strTitle);
  a.Name("picture", r.strPicture);
}

void ReadBasic(CXmlReader& rd, pugi::xml_node n, _DeviceBasicInfo_& m) {
  CAttrs a(rd, n);
  ReadLeading(a, m);
  a.Int("made", m.nMade);
  a.Text("catalogue", m.strCatalogue);
  a.Done();
  // Versions are child elements, not attributes, so they are read apart from CAttrs.
  m.versions = ReadTextList(rd, n, "Version");
}

void ReadSeries(CXmlReader& rd, pugi::xml_node n, _DeviceSeriesInfo_& s) {
  CAttrs a(rd, n);
  ReadLeading(a, s);
  a.Text("description", s.strDescription);
  a.Done();
  s.models = ReadAll<_DeviceBasicInfo_>(rd, n, "Model", ReadBasic);
}

void ReadEquipment(CXmlReader& rd, pugi::xml_node n, _EquipmentInfo_& e) {
  CAttrs a(rd, n);
  ReadLeading(a, e);
  a.Text("description", e.strDescription);
  a.Done();
  // Readers nest by level, Equipment to Series to Model, all through the same rd, so a fault at
  // the deepest level still fails the whole load.
  e.series = ReadAll<_DeviceSeriesInfo_>(rd, n, "Series", ReadSeries);
}

void ReadProductLine(CXmlReader& rd, pugi::xml_node n, _IndustryProductLine_& p) {
  CAttrs a(rd, n);
  ReadLeading(a, p);
  a.Text("description", p.strDescription);
  a.Done();
}

void ReadIndustry(CXmlReader& rd, pugi::xml_node n, _IndustryEquipBoot_& i) {
  CAttrs a(rd, n);
  ReadLeading(a, i);
  a.Text("description", i.strDescription);
  a.Done();
  i.productLines = ReadAll<_IndustryProductLine_>(rd, n, "ProductLine", ReadProductLine);
}

int CEquipmentQueryerXml::LoadIndustryBoot(const QString& path) {
  // The empty braces mean that the root has no known attributes, so one such as version is
  // reported. LoadList empties the vector before it opens the file, so a failed load leaves no old
  // records behind.
  const bool ok =
      LoadList(path, kRootIndustryBoot, {}, "Industry", ReadIndustry, industries_, "the industry list is not used");
  loaded_ = ok ? Loaded::Industries : Loaded::Nothing;
  return ok ? 1 : 0;
}

int CEquipmentQueryerXml::GetIndustryBootList(std::vector<_IndustryEquipBoot_>* list) {
  if (!list || loaded_ != Loaded::Industries) return 0;
  *list = industries_;
  return 1;
}

int CEquipmentQueryerXml::LoadEquipBoot(const QString& path) {
  const bool ok =
      LoadList(path, kRootEquipmentBoot, {}, "Equipment", ReadEquipment, equipment_, "the equipment list is not used");
  loaded_ = ok ? Loaded::Equipment : Loaded::Nothing;
  return ok ? 1 : 0;
}

int CEquipmentQueryerXml::GetEquipBootList(std::vector<_EquipmentInfo_>* list) {
  // An equipment list asked for after LoadIndustryBoot gives 0, and *list keeps what it held.
  if (!list || loaded_ != Loaded::Equipment) return 0;
  *list = equipment_;
  return 1;
}

}  // namespace

}  // namespace defstore

IXEquipmentQueryer* IQueryerCreater::CreateEquipmentQueryer() {
  return Adopt(std::make_unique<defstore::CEquipmentQueryerXml>());
}
