// CFunCodeManage: the parameter set of one device or module (internal to the
// parameter model; other deliverables reach it through CFunCodeInterface).
//
// Load reads the device's definition files through DefStore, builds one
// CFunCode per defined code, links the codes to each other (dynamic limits,
// selector links) and to the terminal, oscilloscope, monitor, version,
// tuning, PDO and industry-application lists, and reads the oscilloscope
// application table. The family classes (statusparse.h) derive from it and
// decode terminal states.
//
// Ownership: the set owns every code it makes (the code list, version copies,
// monitor-control codes, PDO codes and the bare codes made for unknown
// addresses); all of them keep their addresses for the life of the set. Every
// CFunCode pointer in the lists points into that pool.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "codeindex.h"
#include "defstore/queryercreater.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/paramrecords.h"

class IFunParamCatalog;

class CFunCodeManage {
 public:
  CFunCodeManage();
  virtual ~CFunCodeManage();
  CFunCodeManage(const CFunCodeManage&) = delete;
  CFunCodeManage& operator=(const CFunCodeManage&) = delete;

  // Terminal-state parsing of the drive family (nothing here).
  virtual void ParseDITermsState() {}
  virtual void ParseDOTermsState() {}

  // Loads the definitions: 1 when the main definition file and its language
  // file were read and the codes built; 0 otherwise (the set then holds no codes).
  int Load(const QString& definitionPath, const QString& languageFile, EnumFCLimitType level, int loadArg);
  // Re-reads the language texts; 1 when the language special file was read.
  int ChangeLanguage(const QString& languageFile);

  // ---- lookups (constant time; the first code of a number or address wins) ----
  CFunCode* FindByNumber(const QString& number) const;
  CFunCode* FindByAddress(unsigned address) const;
  // The first code at the address, else a new bare code kept by the set.
  CFunCode* CreateByAddress(unsigned address, unsigned width);
  int AddFunCode(const CFunCode* code);
  int DeleteFunCode(const QString& number);
  void ModifyFunCodeAttri();

  // ---- status texts ----
  int GetErrorStatus(QString& out);
  int GetDevRunStatus(QString& out);

 protected:
  friend class CFunCodeInterface;

  // Load steps.
  void BuildCodes(std::vector<tagFCodeGroup>& groups);
  int ReadDefinitions(const QString& languageFile, std::vector<tagFCodeGroup>& groups);
  void LinkLimits();
  void ReadSpecial(const QString& base);
  void ReadSpecialTexts(const QString& base);
  void LinkSpecial();
  void ApplyUnitOverrides();
  void ReadMainFace(const QString& base);
  void ReadDynamic(const QString& base, int loadArg);
  void ReadDPFunction(const QString& base);
  void ReadIndustryApp(const QString& base);
  // Marks the codes at the set's command registers (paramcatalog/commandregisters.h).
  void MarkCommandRegisters();
  bool IsCommandAddress(unsigned address) const;
  void RebuildIndex();
  IFunParamCatalog* OpenQueryer(const QString& path);
  CFunCode* Keep(std::unique_ptr<CFunCode> code);

  QString definitionPath_;
  std::vector<unsigned> commandRegisters_;  // sorted
  std::vector<unsigned> definedCommands_;   // addresses of the codes the definitions mark `command`
  QString languageFile_;
  int codeCount_ = 0;
  EnumFCLimitType level_ = FCLimitAll;
  std::unique_ptr<IQueryerCreater> factory_;

  std::vector<CFunCode*> codes_;                 // definition order
  std::vector<CFunCode> defined_;                // the defined codes, made in one block (never grows after the load)
  std::vector<std::unique_ptr<CFunCode>> pool_;  // every other code the set made
  std::vector<CFunCode*> diTerms_;               // display type 5
  std::vector<CFunCode*> doTerms_;               // display type 7
  std::vector<CFunCode*> di2Terms_;              // display type 6
  std::vector<CFunCode*> do2Terms_;              // display type 8
  std::vector<CFunCode*> extraCodes_;            // bare codes for unknown addresses
  std::vector<CFunCode*> rpdoCodes_;
  std::vector<CFunCode*> tpdoCodes_;
  std::map<int, std::map<int, _PeerFun>> rpdoGroups_;
  std::map<int, std::map<int, _PeerFun>> tpdoGroups_;
  std::vector<tagTermsStatusFCode> termsStatus_;
  std::vector<tagTermsStatusFCode> termsFunStatus_;
  tagOscParInfo osc_;
  tagMonitorControl monitor_;
  std::vector<tagVariableFCode> links_;
  std::vector<tagIndustryAppFCode> apps_;
  std::vector<tagDeviceVersion> versions_;
  std::vector<tagOscAppConfig> oscApps_;
  std::vector<tagUnitOverride> unitOverrides_;
  std::vector<tagPDOFCode> rpCodesIn_, tpCodesIn_;
  std::vector<tagPDOGroupDefine> rpGroupsIn_, tpGroupsIn_;
  std::vector<tagErrorInfo> errors_;
  std::vector<tagErrorInfo> warnings_;  // read by no operation
  std::vector<CFunCode> mainFaceMonitor_;
  std::vector<CFunCode> mainFaceControl_;
  std::vector<tagTUNE> tunes_;
  int tuneToStop_ = 0;
  int tuneToError_ = 0;

  CCodeIndex index_;  // by number and by address over codes_
};
