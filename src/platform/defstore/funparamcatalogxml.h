// CFunParamCatalogXml: IFunParamCatalog over our XML schema (SCHEMA.md).
// The operations are split by file kind: funparamcatalogxml.cpp (loading,
// main and language file), funparamspecial.cpp (special file and its language
// file), funparamsuffix.cpp (home-page, selector-link, PDO and
// industry-application files).
#pragma once

#include "defstore/funparamcatalog.h"
#include "xmlfile.h"

namespace defstore {

// Root elements of the file kinds.
inline constexpr char kRootMain[] = "FunCodeInf";
inline constexpr char kRootLanguage[] = "FunCodeText";
inline constexpr char kRootSpecial[] = "Special";
inline constexpr char kRootSpecialText[] = "SpecialText";
inline constexpr char kRootMainFace[] = "MainFace";
inline constexpr char kRootDynamic[] = "Dynamic";
inline constexpr char kRootDPFunction[] = "DPFunction";
inline constexpr char kRootIndustryApp[] = "IndustryApp";

class CFunParamCatalogXml : public IFunParamCatalog {
 public:
  bool Load(const QString& path) { return file_.Load(path); }

  int GetFunCodeGroups(std::vector<tagFCodeGroup>* groups, EnumFCLimitType level) override;
  int GetLanguageTexts(std::vector<tagFCodeGroup>* groups) override;

  int GetTermsStatus(std::vector<tagTermsStatusFCode>* states, std::vector<tagTermsStatusFCode>* funStates) override;
  int GetOscParInfo(tagOscParInfo* osc) override;
  int GetMonitorControl(tagMonitorControl* monitor) override;
  int GetDeviceVersions(std::vector<tagDeviceVersion>* versions) override;
  int GetUnitOverrides(std::vector<tagUnitOverride>* overrides) override;
  int GetTuneFCodes(std::vector<tagTUNE>* tunes, int* tuneToStop, int* tuneToError) override;

  int GetOscParTexts(tagOscParInfo* osc) override;
  int GetMonitorControlTexts(tagMonitorControl* monitor) override;
  int GetUnitOverrideTexts(std::vector<tagUnitOverride>* overrides) override;
  int GetErrorInfos(std::vector<tagErrorInfo>* faults, std::vector<tagErrorInfo>* warnings) override;

  int GetMainFaceMonitor(std::vector<tagFCodeDefine>* codes) override;
  int GetMainFaceControl(std::vector<tagFCodeDefine>* codes) override;

  int GetVariableFCodes(std::vector<tagVariableFCode>* links) override;

  int GetRPFunCodes(std::vector<tagPDOFCode>* codes) override;
  int GetTPFunCodes(std::vector<tagPDOFCode>* codes) override;
  int GetRPDOGroups(std::vector<tagPDOGroupDefine>* groups) override;
  int GetTPDOGroups(std::vector<tagPDOGroupDefine>* groups) override;

  int GetIndustryApp(std::vector<tagIndustryAppFCode>* apps) override;

 private:
  int ReadPDOCodes(const char* list, std::vector<tagPDOFCode>* codes);
  int ReadPDOGroups(const char* list, std::vector<tagPDOGroupDefine>* groups);
  int ReadMainFace(const char* list, std::vector<tagFCodeDefine>* codes);

  CXmlFile file_;
};

// Reads the <Option> children of a node into a list (depth counts from 1).
void ReadOptions(CXmlReader& rd, pugi::xml_node parent, std::vector<tagParamOption>& out, int depth);

}  // namespace defstore
