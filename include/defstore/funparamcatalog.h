// IFunParamCatalog: the queryer of a device's parameter definitions.
//
// One queryer loads one file: the main definition file ("FunCodeInf.xml"),
// its language file (base + "_" + language file name, for example
// "FunCodeInf_LanEng.xml"), the special file ("_SPECIAL.xml") and its
// language file ("_SPECIAL_" + language file name), the home-page file
// ("_IMainFace.xml"), the selector-link file ("_DYNAMIC.xml"), the PDO file
// ("_DPFuntion.xml") or the industry-application file ("_APP.xml"). The root
// element tells which; an operation asked of a file of another kind logs an
// error and answers 0. Every operation answers non-zero when it read
// something and leaves its records untouched when it answers 0.
//
// The records are those of include/defstore/paramrecords.h; their XML is
// documented in platform/defstore/SCHEMA.md.
#pragma once

#include <vector>

#include "defstore/paramrecords.h"
#include "defstore/queryercreater.h"

class IFunParamCatalog : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::FunParam; }

  // ---- main definition file -------------------------------------------------------
  // The groups and their codes, in file order (replaces the vector's content).
  virtual int GetFunCodeGroups(std::vector<tagFCodeGroup>* groups, EnumFCLimitType level) = 0;

  // ---- language file --------------------------------------------------------------
  // Replaces names, group names, remarks and option texts of the records by
  // the texts of this file (matched by group number, code number and option
  // value); records the file does not name keep their texts.
  virtual int GetLanguageTexts(std::vector<tagFCodeGroup>* groups) = 0;

  // ---- special file ---------------------------------------------------------------
  virtual int GetTermsStatus(std::vector<tagTermsStatusFCode>* states, std::vector<tagTermsStatusFCode>* funStates) = 0;
  virtual int GetOscParInfo(tagOscParInfo* osc) = 0;
  virtual int GetMonitorControl(tagMonitorControl* monitor) = 0;
  virtual int GetDeviceVersions(std::vector<tagDeviceVersion>* versions) = 0;
  virtual int GetUnitOverrides(std::vector<tagUnitOverride>* overrides) = 0;
  virtual int GetTuneFCodes(std::vector<tagTUNE>* tunes, int* tuneToStop, int* tuneToError) = 0;

  // ---- special language file --------------------------------------------------------
  // Fill the language-dependent texts of records read from the special file.
  virtual int GetOscParTexts(tagOscParInfo* osc) = 0;
  virtual int GetMonitorControlTexts(tagMonitorControl* monitor) = 0;
  virtual int GetUnitOverrideTexts(std::vector<tagUnitOverride>* overrides) = 0;
  // Fault and warning descriptions (replace the vectors' content).
  virtual int GetErrorInfos(std::vector<tagErrorInfo>* faults, std::vector<tagErrorInfo>* warnings) = 0;

  // ---- home-page file ---------------------------------------------------------------
  // Code records of the home page; each record's remark holds its register address text.
  virtual int GetMainFaceMonitor(std::vector<tagFCodeDefine>* codes) = 0;
  virtual int GetMainFaceControl(std::vector<tagFCodeDefine>* codes) = 0;

  // ---- selector-link file -----------------------------------------------------------
  virtual int GetVariableFCodes(std::vector<tagVariableFCode>* links) = 0;

  // ---- PDO file -----------------------------------------------------------------------
  virtual int GetRPFunCodes(std::vector<tagPDOFCode>* codes) = 0;
  virtual int GetTPFunCodes(std::vector<tagPDOFCode>* codes) = 0;
  virtual int GetRPDOGroups(std::vector<tagPDOGroupDefine>* groups) = 0;
  virtual int GetTPDOGroups(std::vector<tagPDOGroupDefine>* groups) = 0;

  // ---- industry-application file --------------------------------------------------------
  virtual int GetIndustryApp(std::vector<tagIndustryAppFCode>* apps) = 0;
};
