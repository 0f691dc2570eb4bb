// CFunCodeInterface: the parameter set of one device or module.
//
// The device database makes one per node and calls InitFunCode with the
// node's definition file ("...\FuncCodeInf 1.0\FunCodeInf.xml") and family
// key (its equipment folder name); every window, data service, oscilloscope
// and worker then reaches the device's codes and lists through it:
//
//   CFunCodeInterface set;
//   if (set.InitFunCode(file, "Servo", "", 1, languageIndex, FCLimitAll)) {
//     CFunCode* code = set.GetFunCodePtrByNum("H02-00");   // exact, case-sensitive
//     ...
//   }
//
// Lookups by number and by register address are hashed (constant time); the
// first code of a number or address wins, while terminal-state entries and
// oscilloscope channels are linked to the last code of their number.
//
// Every operation answers 0 or null when the interface has no set (before
// InitFunCode). The lists handed out are the set's own containers: callers
// borrow them for at most the interface's life. The codes belong to the set.
//
// The language table (which language file a set loads) is process-wide and
// thread-safe. Loading, AddFunCode, DeleteFunCode and ChangeLanguage change
// the lists and belong to the user-interface thread; the data services'
// threads only read and write the values of the codes.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "paramcatalog/funcode.h"
#include "paramcatalog/paramrecords.h"
#include "textbank/lanservices.h"

class CFunCodeManage;

using PDOGroupMap = std::map<int, std::map<int, _PeerFun>>;

class CFunCodeInterface {
 public:
  CFunCodeInterface();
  ~CFunCodeInterface();
  // One interface per node: an interface is never copied (two copies would
  // both delete the one set).
  CFunCodeInterface(const CFunCodeInterface&) = delete;
  CFunCodeInterface& operator=(const CFunCodeInterface&) = delete;

  // ---- life ----------------------------------------------------------------------
  // Makes the set of the family and loads the definition file in the
  // language of the table entry at languageIndex (no language when the
  // index is outside the table). `detail` is not used. Returns 1 when the
  // definitions were loaded, 0 otherwise (the interface then still has an
  // empty set). A second call replaces the set: pointers into the old one die.
  int InitFunCode(const QString& definitionPath, const QString& familyKey, const QString& detail, int loadArg,
                  int languageIndex, EnumFCLimitType level);
  // Replaces the process-wide language table; 0 and no change for an empty or null table.
  static int SetLanInfoForFCode(const std::vector<tagLanInfo>* table);
  // The process-wide language table (a copy).
  static std::vector<tagLanInfo> GetLanInfoForFCode();
  // 1 when the interface has a set (even one whose load failed).
  int CheckFCodeClassVoidVisiable() const;

  // ---- codes -----------------------------------------------------------------------
  std::vector<CFunCode*>* GetFunCodeVectorPtr();  // null without a set or without codes
  unsigned GetFunCodeCount() const;
  CFunCode* GetFunCodePtrByIndex(int index) const;
  CFunCode* GetFunCodePtrByNum(const QString& number) const;
  CFunCode* GetFunCodePtrByAddr(unsigned address) const;
  // The first code at the address, else a new bare code (that width and
  // address) that the set keeps; every call for an unknown address makes another.
  CFunCode* CreateFunCodePtrByAddr(unsigned address, unsigned width);
  int GetFunCodeAddrByNum(const QString& number, unsigned* address) const;
  std::vector<tagParamOption>* GetFunCodeOptionByNum(const QString& number) const;
  // Empties the list, then group number + " " + group name per run of codes of one group.
  int GetFunCodeGroupList(QStringList& groups) const;
  // Appends number + " " + name for every code.
  int GetFunCodeNumList(QStringList& numbers) const;
  // Inserts a copy of the code in its group, ordered by index (the caller keeps its object).
  int AddFunCode(const CFunCode* code);
  // Removes the first code of that number from the list (the object lives on with the set).
  int DeleteFunCode(const QString& number);
  // Re-applies every selector link with its selector's current value.
  void ModifyFunCodeAttri();
  // Re-reads the texts in the language of the table entry; 1 when the special texts were read.
  int ChangeLanguage(int languageIndex);

  // ---- lists (null without a set) ------------------------------------------------------
  std::vector<CFunCode*>* GetDITermsListPtr();   // digital-input terminal codes (display type 5)
  std::vector<CFunCode*>* GetDOTermsListPtr();   // digital-output terminal codes (display type 7)
  std::vector<CFunCode*>* GetDI2TermsListPtr();  // second digital-input list (display type 6)
  std::vector<CFunCode*>* GetDO2TermsListPtr();  // second digital-output list (display type 8)
  std::vector<tagTermsStatusFCode>* GetTermsStatusListPtr();
  std::vector<tagTermsStatusFCode>* GetTermsFunStatusListPtr();
  std::vector<tagDeviceVersion>* GetSoftVerFCodePtr();
  tagOscParInfo* GetOscParInfoPtr();
  tagMonitorControl* GetMonitorParPtr();
  std::vector<tagOscAppConfig>* GetOscAppFunCodePtr();
  std::vector<tagIndustryAppFCode>* GetIndustryAppPtr();
  std::vector<CFunCode*>* GetRPParamGrid();
  std::vector<CFunCode*>* GetTPParamGrid();
  PDOGroupMap* GetRPDOGroup();
  PDOGroupMap* GetTPDOGroup();
  std::vector<CFunCode>* GetDevMonitorPar();
  std::vector<CFunCode>* GetDevControlPar();
  std::vector<tagTUNE>* GetTuneFCode();
  std::vector<tagVariableFCode>* GetVariableFCodePtr();
  const tagErrorInfo* GetErrorInfo(int faultCode) const;  // first description of that code
  // Every fault description of the definitions, in their order (null before a load).
  const std::vector<tagErrorInfo>* GetErrorInfos() const;
  int GetStatusTuneToStop() const;
  int GetStatusTuneToError() const;

  // ---- status ------------------------------------------------------------------------
  // Decodes the terminal states from the status codes' current values.
  int ParseTermsState();
  // 1 and "E <code>[.<sub>]" while a fault is reported; 0 and the no-fault text otherwise.
  int GetErrorStatus(QString& out);
  // The run-state text; returns that state's flag.
  int GetDevRunStatus(QString& out);

 private:
  std::unique_ptr<CFunCodeManage> set_;
};

// The digit field of a status entry in a raw value, as the monitor reads it:
// value / r^offset (r 2, 16 or 10 by the entry's kind), modulo r^count when
// count > 0; -1 for an entry without a field (negative offset).
int StatusDigitField(const tagStatusEntry& entry, unsigned raw);
// The state text of a run-status entry for a raw value, as the monitor shows
// it; empty when the entry names no state for it.
QString RunStatusText(const tagRunStatusEntry& entry, unsigned raw);
