// CModelCatalogXml and CModuleQueryerXml: the device and module catalogues
// over our XML schema (SCHEMA.md, "Device and module catalogues"). The whole
// file is read at load, so a faulty catalogue is refused at once.
#include <memory>
#include <string>

#include "catalogxml.h"
#include "defstore/xmodelcatalog.h"

namespace defstore {

namespace {

// The shared part: the models of one catalogue file and the current one.
template <class Base>
class CCatalogueModelsXml : public Base {
 public:
  // Both catalogues load through this one routine, and the derived class supplies the root tag,
  // the entry tag and its own key attributes. ReadKeys runs on the same CAttrs before Done, so
  // those attributes are taken together with the shared ones.
  int LoadFile(const QString& path) override {
    current_ = -1;
    return LoadList(
        path, RootName(), {"equipment"}, EntryName(),
        [this](CXmlReader& r, pugi::xml_node n, CatalogueModel& m) {
          CAttrs a(r, n);
          a.Text("model", m.model);
          a.Name("detail", m.detail, CAttrs::kRequired);
          ReadKeys(a, m);
          a.Done();
          ReadCatalogueModel(r, n, m);
        },
        models_, "the catalogue is not used");
  }

  // Selects the first entry that the derived class accepts, so of two equal entries the later one
  // is never reached. The selection is cleared first, even for a null model, and a failed search
  // therefore makes the getters return 0.
  int FindModel(const _DeviceModel* model) override {
    current_ = -1;
    if (!model) return 0;
    for (size_t i = 0; i < models_.size(); ++i)
      if (Matches(models_[i], *model)) {
        current_ = static_cast<int>(i);
        return 1;
      }
    return 0;
  }

  // Needs a successful FindModel first. On 0 the caller's vector keeps its contents, and on 1 it
  // holds its own copy.
  int GetVersionInfo(std::vector<_DeviceVersionInfo_>* versions) override {
    if (!Current() || !versions) return 0;
    *versions = Current()->versions;
    return 1;
  }

  int GetExAppendix(std::vector<_DeviceExAppendix_>* appendix) override {
    if (!Current() || !appendix) return 0;
    *appendix = Current()->appendices;
    return 1;
  }

  int GetGlobalVarCount(int* count) override {
    if (!Current() || !count) return 0;
    *count = static_cast<int>(Current()->variables.size());
    return 1;
  }

  // Valid indexes run from 0 to the count from GetGlobalVarCount less one: with three variables, 2
  // gives the last and 3 returns 0.
  int GetGlobalVarAt(int index, QString* number) override {
    if (!Current() || !number || index < 0 || index >= Current()->variables.size()) return 0;
    *number = Current()->variables.at(index);
    return 1;
  }

 protected:
  // Null until FindModel succeeds. The pointer leads into models_, so it must not be kept across a
  // LoadFile.
  const CatalogueModel* Current() const { return current_ < 0 ? nullptr : &models_[static_cast<size_t>(current_)]; }

 private:
  virtual const char* RootName() const = 0;
  virtual const char* EntryName() const = 0;
  // Reads the attributes particular to one kind of catalogue. What Matches compares must be filled
  // here or by the shared part of LoadFile.
  virtual void ReadKeys(CAttrs& a, CatalogueModel& m) const = 0;
  virtual bool Matches(const CatalogueModel& entry, const _DeviceModel& model) const = 0;

  std::vector<CatalogueModel> models_;
  int current_ = -1;
};

class CModelCatalogXml : public CCatalogueModelsXml<IXModelCatalog> {
 public:
  // Returns 0 for a model without communication data as well as for no selection.
  int GetCommInfo(_CommDescription_* comm) override {
    if (!Current() || !comm || !Current()->hasComm) return 0;
    *comm = Current()->comm;
    return 1;
  }
  int GetSelModelInfo(std::vector<_SelModelInfo>* list) override {
    if (!Current() || !list) return 0;
    *list = Current()->selModels;
    return 1;
  }
  int GetHomeWindow(QString* home) override {
    if (!Current() || !home) return 0;
    *home = Current()->home;
    return 1;
  }

 private:
  const char* RootName() const override { return "DeviceCatalogue"; }
  const char* EntryName() const override { return "Model"; }
  void ReadKeys(CAttrs& a, CatalogueModel& m) const override { a.Text("home", m.home); }
  // Model and detail must both be equal, so entries may share a model text as long as their
  // details differ.
  bool Matches(const CatalogueModel& e, const _DeviceModel& m) const override {
    return e.model == m.strModel && e.detail == m.strDetail;
  }
};

class CModuleQueryerXml : public CCatalogueModelsXml<IXModuleQueryer> {
 private:
  const char* RootName() const override { return "ModuleCatalogue"; }
  const char* EntryName() const override { return "Module"; }
  // The type is required because Matches compares it. The model text is not compared for modules,
  // so of two entries differing just in that, the first is found.
  void ReadKeys(CAttrs& a, CatalogueModel& m) const override { a.Name("type", m.type, CAttrs::kRequired); }
  bool Matches(const CatalogueModel& e, const _DeviceModel& m) const override {
    return e.type == m.strType && e.detail == m.strDetail;
  }
};

}  // namespace

}  // namespace defstore

IXModelCatalog* IQueryerCreater::CreateModelCatalog() { return Adopt(std::make_unique<defstore::CModelCatalogXml>()); }

IXModuleQueryer* IQueryerCreater::CreateModuleQueryer() {
  return Adopt(std::make_unique<defstore::CModuleQueryerXml>());
}
