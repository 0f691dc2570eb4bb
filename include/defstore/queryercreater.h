// DefStore: the definition reader. The caller makes an IQueryerCreater (the
// factory), asks it for queryers, and each queryer loads one XML file (or
// text) of the installed definitions and fills the caller's records from it.
//
//   IQueryerCreater factory;                       // owns every queryer it makes
//   if (IFunParamCatalog* q = factory.CreateFunParamCatalog(path)) {
//     q->GetFunCodeGroups(&groups, FCLimitAll);
//     q->Release();                                // or leave it to the factory
//   }
//
// A Create... operation returns null when the file cannot be read (a missing
// file is a debug line in the log, a malformed one an error line naming the
// file and the fault). Read operations answer non-zero when they filled the
// records and 0 when there was nothing to read; on a fault they leave the
// records untouched. A queryer answers from the file it loaded last.
//
// The XML schemas are documented in platform/defstore/SCHEMA.md.
//
// Adding a queryer kind: give it an enumerator below, an interface header in
// include/defstore/, one file pair in platform/defstore/ (listed in that
// folder's DEFSTORE_SOURCES) whose .cpp also defines its Create... operation
// with Adopt(), and declare that operation here.
//
// Not thread-safe: a factory and its queryers belong to one thread at a time.
#pragma once

#include <QString>
#include <memory>
#include <vector>

// Queryer kinds. 0 to 12 are the kinds of the project record's queryer cache;
// the others follow.
enum class QueryerKind : int {
  Industry = 0,      // industry catalogue
  IndustryBoot = 1,  // boot lists (industry, equipment and module boot lists share one queryer)
  ProjectReader = 2,
  ProjectWriter = 3,
  DeviceCatalogue = 4,
  EquipmentBoot = 5,
  ModuleCatalogue = 6,
  ModuleBoot = 7,
  FunctionTree = 8,
  Language = 9,
  Rights = 10,
  SPAppCatalogue = 11,
  SPAppValues = 12,
  FunParam = 13,  // parameter definitions (IFunParamCatalog)
  User = 14,
  Nameplate = 15,
  FunPage = 16,
};

class IQueryerCreater;
class IFunParamCatalog;
class IUserQueryer;
class IFuncLimitQueryer;
class IXEquipmentQueryer;
class ILanQueryer;
class IXFunctionQueryer;
class IXModelCatalog;
class IXModuleQueryer;
class IXIndustryQueryer;
class IXProjectQueryer;
class IXProjAmend;
class INameplateQueryer;
class IFunPageQueryer;

// The base of every queryer.
class IQueryer {
 public:
  virtual ~IQueryer();
  IQueryer(const IQueryer&) = delete;
  IQueryer& operator=(const IQueryer&) = delete;

  virtual QueryerKind Kind() const = 0;
  // Frees the queryer through its factory; the pointer is invalid afterwards.
  void Release();

 protected:
  IQueryer() = default;

 private:
  friend class IQueryerCreater;
  IQueryerCreater* owner_ = nullptr;
};

class IQueryerCreater {
 public:
  IQueryerCreater();
  ~IQueryerCreater();
  IQueryerCreater(const IQueryerCreater&) = delete;
  IQueryerCreater& operator=(const IQueryerCreater&) = delete;

  // Parameter definitions: the main definition file of a device or module or
  // one of its suffix and language files (the root element tells which).
  IFunParamCatalog* CreateFunParamCatalog(const QString& path);
  // The user store from its deciphered text (not a path); null when the text
  // is not a valid store.
  IUserQueryer* CreateUserQueryer(const QString& text);
  // A rights queryer; it takes a deciphered rights text with LoadFromText.
  IFuncLimitQueryer* CreateFuncLimitQueryer();
  // The boot lists (industries, equipment, modules); loads with its Load... operations.
  IXEquipmentQueryer* CreateEquipmentQueryer();
  // Function texts of a node's language folder; loads with LoadFile.
  ILanQueryer* CreateLanQueryer();
  // A node's function tree; loads with LoadFile.
  IXFunctionQueryer* CreateFunctionQueryer();
  // A product line's device and module catalogues; load with LoadFile.
  IXModelCatalog* CreateModelCatalog();
  IXModuleQueryer* CreateModuleQueryer();
  // An industry's catalogue; loads with LoadFile.
  IXIndustryQueryer* CreateIndustryQueryer();
  // The project file's reader (loads with LoadProjFile) and writer.
  IXProjectQueryer* CreateProjectQueryer();
  IXProjAmend* CreateProjectAmend();
  // The nameplate dictionaries (device/EquipIntroduction/Nameplate.xml); null
  // when the file is missing or faulty.
  INameplateQueryer* CreateElecTagQueryer(const QString& path);
  // A flow page description's reader; loads with LoadFunPage.
  IFunPageQueryer* CreateFunPageQueryer();

  // Releases every queryer this factory made.
  void CleaseDefStore();
  // Number of queryers alive.
  std::size_t QueryerCount() const { return queryers_.size(); }

  // Takes ownership of a queryer that a Create... operation made; null stays null.
  template <class T>
  T* Adopt(std::unique_ptr<T> queryer) {
    T* raw = queryer.get();
    if (raw) AdoptBase(std::move(queryer));
    return raw;
  }

 private:
  friend class IQueryer;
  void AdoptBase(std::unique_ptr<IQueryer> queryer);
  void ReleaseQueryer(IQueryer* queryer);

  std::vector<std::unique_ptr<IQueryer>> queryers_;
};
