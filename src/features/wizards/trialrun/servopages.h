// The pages of the servo wizard (CSiFuTiaoShi): step 1 the parameter source,
// step 2 the control mode, the shared host of steps 2 and 3 with the mode
// pages, step 4 the parameter page, step 5 the terminals and step 6 the final
// parameters, the summary and the wizard's end. The pages set pending values
// only; step 1's "from the drive" is the one action that talks to the drive
// (an upload).
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "defstore/devicerecords.h"
#include "fastdebugpage.h"
#include "trialrun/trialrunbase.h"

class CDataSrvBase;
class CFunCode;
class CModePage;
class CMSExcelHelper;
class IGetDeviceInfo;
class IReadWriteThread;
class QDialog;
class QRadioButton;
class QTableWidget;

namespace trialrun {

// The file dialogs the pages open (tests install their own). Filters are
// Qt's "Name (*.a *.b)" form; an empty answer is a cancel.
struct FileDialogs {
  std::function<QString(const QString& title, const QString& folder, const QString& filter)> open;
  std::function<QString(const QString& title, const QString& proposed, const QString& filter)> save;
};
FileDialogs& Dialogs();

// The 221 codes an imported parameter file may set.
const std::set<QString>& ImportCodeSet();
// The 210 codes of the summary, in order.
const std::vector<QString>& SummaryCodes();

}  // namespace trialrun

// ---- step 1: the parameter source ------------------------------------------------------------

class CSiFuTiaoShiStep_1 : public CFastDebugPageBase {
 public:
  static constexpr int kTemplate = 2003;
  static constexpr int kFromDrive = 2493;
  static constexpr int kFromDefaults = 2494;
  static constexpr int kFromFile = 2495;
  static constexpr int kGroup = 2496;
  static constexpr int kNote = 2651;
  enum Source { kCurrentValues = 0, kDefaults = 1 };

  CSiFuTiaoShiStep_1();
  ~CSiFuTiaoShiStep_1() override;

  void BuildTemplate(int templateId) override;
  void CreateControls() override;
  void InitControls() override;
  int GetNextCode(int) override { return 2; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  int PrepareDevice();
  int CollectCodes();
  void ApplySource(int source);
  int AttachDataSrv();
  int LoadDeviceModel();
  // Applies the imported values (number -> value text) of the import set to
  // the pending values; values that are not numbers of the code or lie
  // outside its limits are named in one box and left out. Returns how many
  // codes took a value.
  int ApplyImportedValues(const std::map<QString, QString>& values);

  void OnFromDrive();
  void OnFromDefaults();
  void OnFromFile();
  // Imports a file as the from-file choice does after its dialog. Returns
  // how many codes took a value, or -1 when the file could not be read.
  int ImportFile(const QString& path);

  // The upload worker of the from-drive choice (tests shorten its timings).
  IReadWriteThread* Worker();
  const std::vector<CFunCode*>& Codes() const { return m_Codes; }

 private:
  QRadioButton* Radio(int id) const;

  IGetDeviceInfo* m_pDevice = nullptr;
  int m_nDeviceType = -1;
  _DeviceModel m_Model;
  std::vector<CFunCode*> m_Codes;
  std::vector<std::vector<CFunCode*>*> m_Groups;  // the upload's groups (m_Codes)
  int m_nModules = 0;
  CDataSrvBase* m_pDataSrv = nullptr;
  std::unique_ptr<CMSExcelHelper> m_pExcel;
  std::unique_ptr<IReadWriteThread> m_pWorker;
};

// ---- step 2: the control mode ----------------------------------------------------------------

class CSiFuTiaoShiStep_2 : public CFastDebugPageBase {
 public:
  static constexpr int kTemplate = 2004;
  static constexpr int kLabel = 2005;
  static constexpr int kModeList = 2004;
  static constexpr int kPicture = 2695;

  CSiFuTiaoShiStep_2() { setObjectName(QStringLiteral("CSiFuTiaoShiStep_2")); }
  void BuildTemplate(int templateId) override;
  void CreateControls() override;
  void InitControls() override;
  int GetNextCode(int code) override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ShowModePicture();
  // The picture shown now (null when none).
  QImage ShownPicture() const;

 private:
  int loadedLanguage_ = -2;
  QImage pictures_[3];  // speed, position, torque
};

// ---- steps 2 and 3: the shared host -----------------------------------------------------------

class CSiFuTiaoShiStep2And3 : public CFastDebugPageBase {
 public:
  static constexpr int kTemplate = 2006;
  static constexpr int kPrevious = 2031;
  static constexpr int kNext = 2032;
  static constexpr int kControlModeCode = 2;
  static constexpr int kFirstPositionCode = 21;

  CSiFuTiaoShiStep2And3();
  ~CSiFuTiaoShiStep2And3() override;

  void BuildTemplate(int templateId) override;
  void CreateControls() override;
  void InitControls() override;
  void AdjustLayout() override {}
  void FreeControls() override;
  int BeforeLeave() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void ShowCode(int code);
  int NextCode(int code);
  void OnBtnPrev();
  void OnBtnNext();

  int CurrentCode() const { return m_nCurCode; }
  CFastDebugPageBase* PageOf(int code) const;
  CFastDebugPageBase* CurrentPage() const { return PageOf(m_nCurCode); }
  // Every hosted page object (each once).
  std::vector<CFastDebugPageBase*> Pages() const { return m_Owned; }

 private:
  void File(CFastDebugPageBase* page, int templateId, std::initializer_list<int> codes);
  QRect HostedRect() const;

  std::map<int, CFastDebugPageBase*> m_CodeMap;
  std::map<CFastDebugPageBase*, int> m_TemplateMap;
  std::vector<CFastDebugPageBase*> m_Owned;
  CSiFuTiaoShiStep_2* m_pStep2 = nullptr;
  CModePage* m_pSpe1 = nullptr;
  CModePage* m_pSpe3 = nullptr;
  CModePage* m_pTor1 = nullptr;
  CModePage* m_pTor3 = nullptr;
  int m_nCurCode = 0;
};

// ---- step 4: the parameter page ------------------------------------------------------------------

class CSiFuTiaoShiStep_4 : public CFastDebugPageBase {
 public:
  CSiFuTiaoShiStep_4() { setObjectName(QStringLiteral("CSiFuTiaoShiStep_4")); }
  void CreateControls() override;
  void FreeControls() override { FreeSubPages(); }
  int StoreBindings() override;
};

// ---- steps with sub-pages ---------------------------------------------------------------------------

// A step page of sub-pages (steps 5 and 6): each sub-page on the empty
// template in the page's rectangle less its bottom 100 pixels, the first
// shown, the page buttons below; storing the step stores the shown
// sub-page and never refuses.
class CSubPagedStep : public CFastDebugPageBase {
 public:
  static constexpr int kButtonRoom = 100;  // below the sub-pages: the page buttons
  void FreeControls() override;
  int StoreBindings() override;

 protected:
  // Creates the sub-pages in order, shows the first and makes the page buttons.
  void CreateSubPages(std::initializer_list<CFastDebugPageBase*> pages);
  // Moves to the sub-page `delta` away (nothing past either end); the
  // buttons' enabling follows.
  void MoveSubPage(int delta);
  void EnablePageButtons();
};

// ---- step 5: the terminals -------------------------------------------------------------------------

class CSiFuTiaoShiStep_5 : public CSubPagedStep {
 public:
  CSiFuTiaoShiStep_5() { setObjectName(QStringLiteral("CSiFuTiaoShiStep_5")); }
  void CreateControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CSiFuTiaoShiStep_5_Sub1 : public CFastDebugPageBase {
 public:
  static constexpr int kDiFunction = 9216;  // + n - 1
  static constexpr int kDiMode = 9225;
  static constexpr int kDoFunction = 9234;
  static constexpr int kDoMode = 9239;
  static constexpr int kInputs = 9;
  static constexpr int kOutputs = 5;

  CSiFuTiaoShiStep_5_Sub1() { setObjectName(QStringLiteral("CSiFuTiaoShiStep_5_Sub1")); }
  void CreateControls() override;
  void InitControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Refuses a function the changed combo shares with another terminal of the
  // list: the changed combo goes back to its first option (box 696). True
  // when it refused.
  bool CheckDuplicateFunction(std::vector<tagFunCodeBind>& list, int changedId);

  std::vector<tagFunCodeBind> m_DiFunctions;
  std::vector<tagFunCodeBind> m_DoFunctions;
};

class CSiFuTiaoShiStep_5_Sub2 : public CFastDebugPageBase {
 public:
  CSiFuTiaoShiStep_5_Sub2() { setObjectName(QStringLiteral("CSiFuTiaoShiStep_5_Sub2")); }
  void CreateControls() override;
};

// ---- step 6: the final parameters, the summary and the end ---------------------------------

class CSiFuTiaoShiStep_6 : public CSubPagedStep {
 public:
  static constexpr int kSummaryButton = 8552;
  static constexpr int kHiddenButton = 8553;
  static constexpr int kFinishOperation = 3;
  static constexpr WPARAM kDefaultPageParam = 502;

  CSiFuTiaoShiStep_6();
  ~CSiFuTiaoShiStep_6() override;
  void CreateControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void CollectSummary();
  void OnWizardFinished(WPARAM operation);
  // Writes the summary (its codes with their pending values) to a parameter
  // workbook through the spreadsheet exchange: 0 written, -1 not.
  int SaveSummary(const QString& path);

  const std::vector<CFunCode*>& Summary() const { return m_Summary; }
  QDialog* SummaryWindow() const { return m_pSummaryWnd; }

 private:
  void ShowSummaryWindow();
  // The summary window goes out of view with the step (another page, step
  // or the wizard's end): it never stays above what is opened next.
  void hideEvent(QHideEvent* e) override;

  std::vector<CFunCode*> m_Summary;
  QDialog* m_pSummaryWnd = nullptr;
  QTableWidget* m_pSummaryTable = nullptr;
};
