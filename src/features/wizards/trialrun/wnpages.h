// The pages of the WN commissioning wizard. Every page works on the wizard's
// CWNModules (its device, modules 1 to 5 and run register), never on a
// process-wide binding. Every start of a module goes through the run register;
// a page's stop button acts whenever a start was attempted.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "fastdebugpage.h"
#include "win/msgids.h"
#include "winui/timers.h"
#include "wnaccess.h"

class CMSExcelHelper;
class CTreeCtrlEx;
class CZelkListCtrl;
class QLabel;
class QListWidget;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace trialrun {

// Module buttons of the pages that show one module at a time.
constexpr int kBtnRectifier = 2622;  // module 4
constexpr int kBtnHoist = 2623;      // module 1
constexpr int kBtnCrowd = 2624;      // module 2
constexpr int kBtnReturn = 2625;     // module 3
constexpr int kBtnAux = 2620;        // module 5
constexpr int kModuleFrame = 2626;
constexpr int kModuleButtonWidth = 140;  // room for a module's name in the project
constexpr int kModuleButtonStep = 148;
constexpr UINT_PTR kPollTimer = 100;
// The button of module m (1..5); 0 otherwise.
int ModuleButton(int module);

// How the pages run their modal dialogs (tests install their own): IDOK or IDCANCEL.
struct WNModals {
  std::function<int(CDialog&)> run;
};
WNModals& Modals();

class CWNPage : public CFastDebugPageBase {
 public:
  explicit CWNPage(CWNModules* modules);
  ~CWNPage() override;

  CWNModules& M() const { return *m_pModules; }
  // The page's control of that id (looked up once, then kept).
  QWidget* Item(int id) const;
  QString Text(int id) const;
  void SetText(int id, const QString& text);
  void ShowCode(int id, const QString& number, int module);
  // The label `text` of a value of code `number` with the code's unit beside
  // it, "Bus voltage (V):", as the value's edit shows the number alone; the
  // text as it is for a code without a unit.
  QString LabelWithUnit(const QString& text, const QString& number, int module) const;
  // The module as the project names it ("WN-M_3_Return"); the role's text
  // when the project gives no name.
  QString ModuleLabel(int module) const;
  // Shows text 350 and answers false when the device is offline.
  bool CheckOnline();
  // One message naming the codes that failed (nothing when none did).
  void ReportFailed(int textNumber, const QStringList& codes);
  QRadioButton* Radio(int id) const;
  QRadioButton* AddRadio(int id, const QRect& r, const QString& text);
  // Two radios of which the page keeps one checked (each radio is its own
  // group): a click on either checks it and clears the other.
  void AddRadioPair(int first, const QRect& firstRect, const QString& firstText, int second, const QRect& secondRect,
                    const QString& secondText);
  // Checks radio `on` and clears its partner `off`.
  void CheckRadio(int on, int off);
  // Monitor state on and the codes added to the service's monitor; Unmonitor
  // switches off exactly what was switched on.
  void Monitor(std::initializer_list<const char*> numbers, int module);
  void Unmonitor();
  void StartPoll();
  // The run register tells the page that its run ended without its own stop.
  virtual void OnRunEnded(bool /*linkLost*/) {}
  virtual void OnTimer(UINT_PTR) {}
  // Writes the codes' texts of the edits in order; the failed numbers.
  QStringList WriteTexts(const std::vector<std::pair<int, const char*>>& rows, int module);

  win::CTimerSet m_Timers{this, [this](UINT_PTR id) { OnTimer(id); }};

 protected:
  CWNModules* m_pModules;
  std::vector<std::pair<QString, int>> m_Monitored;
  mutable std::map<int, QPointer<QWidget>> m_Items;
};

// ---- one module at a time: the AI and terminal steps --------------------------------------

class CWNModulePages : public CWNPage {
 public:
  using CWNPage::CWNPage;
  void ShowModule(int module);
  int ShownModule() const { return m_nShown; }
  void AdjustLayout() override;
  // Lays the module pages over the frame and shows module 1.
  void InitControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void BuildModuleButtons();
  // Makes the pages of modules 1 to 4 (`make` gives the page of a module)
  // from template `subTemplate` as children of this page.
  void CreateSubs(int subTemplate, const std::function<CWNPage*(int module)>& make);
  // The page of module 1..4; null otherwise.
  CWNPage* SubPage(int module) const;
  // Writes module 1 to 4 in turn (`write` gives the codes of a module that
  // failed) and asks question `question` of a module whose page does not say
  // yes (`yes`); a No ends the walk and keeps the wizard on this step. One
  // message names every code that failed. 1 when the wizard may go on.
  int WriteModules(const std::function<QStringList(int module)>& write, const std::function<bool(int module)>& yes,
                   int question);
  std::vector<CWNPage*> m_Subs;  // modules 1..4 (children)
  int m_nShown = 0;
};

// Step 9: the analog inputs.
class CWNAnalogSub : public CWNPage {
 public:
  static constexpr int kTemplate = 2040;
  static constexpr int kAiCombo = 2445, kYes = 2446, kNo = 2447, kVoltage = 2640;
  static constexpr int kCurveEdits[8] = {2632, 2636, 2633, 2637, 2634, 2638, 2635, 2639};
  CWNAnalogSub(CWNModules* modules, int module);
  ~CWNAnalogSub() override;
  void BuildTemplate(int) override;
  void InitControls() override;
  void ShowCurve(int ai);
  void SetMonitor(int on);
  // The failed codes.
  QStringList WriteCurve();
  void OnTimer(UINT_PTR id) override;
  int Module() const { return m_nModule; }

 private:
  int m_nModule;
};

class CWNAnalogDlg : public CWNModulePages {
 public:
  static constexpr int kTemplate = 2038;
  explicit CWNAnalogDlg(CWNModules* modules);
  void BuildTemplate(int) override;
  void CreateControls() override;
  int CanSwitch() override;
  CWNAnalogSub* Sub(int module) const;
};

// Step 10: the terminals.
class CWNDigitSub : public CWNPage {
 public:
  static constexpr int kTemplate = 2041;
  static constexpr int kDiMode[5] = {2655, 2658, 2661, 2664, 2667};
  static constexpr int kDiFunc[5] = {2656, 2659, 2662, 2665, 2668};
  static constexpr int kDoMode[5] = {2670, 2673, 2676, 2679, 2682};
  static constexpr int kDoFunc[5] = {2671, 2674, 2677, 2680, 2683};
  static constexpr int kDiLamp = 2686, kDoLamp = 2691, kFilter = 2685, kYes = 2621, kNo = 2622;
  CWNDigitSub(CWNModules* modules, int module);
  ~CWNDigitSub() override;
  void BuildTemplate(int) override;
  void InitControls() override;
  void OnTimer(UINT_PTR id) override;
  // Fills a combo on its first drop-down (as the user opens it).
  void DropDown(int comboId);
  // The failed codes.
  QStringList Apply();
  // Whether terminal i's lamp is lit (DI: 0..4, DO: 5..9).
  bool Lit(int lamp) const { return m_Lit[static_cast<size_t>(lamp)]; }
  // The terminal word of the valid-mode combos.
  static unsigned ModeWord(const std::vector<int>& selections);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Lamp(int index, bool on);
  int Module() const { return m_nModule; }
  int m_nModule;
  std::vector<int> m_Values[2];  // the option values of the DI and DO function lists
  bool m_Lit[10] = {};
  bool m_Shown[10] = {};  // the lamp shows its state already
  QPixmap m_Lamps[2];     // off, on
};

class CWNDigitDlg : public CWNModulePages {
 public:
  static constexpr int kTemplate = 2042;
  explicit CWNDigitDlg(CWNModules* modules);
  void BuildTemplate(int) override;
  void CreateControls() override;
  int CanSwitch() override;
  QString CannotSwitchMsg() override { return QStringLiteral("22222"); }
  CWNDigitSub* Sub(int module) const;
};

// ---- step 1 and step 8: the rectifier's checks; the commissioning data -----------------

class WNCircleCheck_Step1 : public CWNPage {
 public:
  static constexpr int kStart = 8448, kStop = 8449;
  explicit WNCircleCheck_Step1(CWNModules* modules);
  void CreateControls() override;
  void InitControls() override;
  void AdjustLayout() override;
  int CanSwitch() override;
  QString CannotSwitchMsg() override;
  int StartCheck();
  int StopCheck(int report);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnRunEnded(bool linkLost) override;
  bool Running() const { return m_bRunning; }

 private:
  bool m_bRunning = false;
  bool m_bCreated = false;
};

class CWNConvertDlg : public CWNPage {
 public:
  static constexpr int kTemplate = 2407;
  static constexpr int kState = 2631, kBus = 2632, kStop = 2654;
  explicit CWNConvertDlg(CWNModules* modules);
  ~CWNConvertDlg() override;
  void BuildTemplate(int) override;
  void InitControls() override;
  int CanSwitch() override;
  QString CannotSwitchMsg() override;
  void SendStop();
  void OnTimer(UINT_PTR id) override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// The commissioning data of modules 1 to 4: saved as workbooks and loaded back.
class CWNDataManage {
 public:
  CWNDataManage();
  ~CWNDataManage();
  // 1 ready; 0 the device's information could not be loaded.
  int Init(CWNModules* modules, const QString& device);
  bool Ready() const { return m_bReady; }
  // 0 written; -1 not (told).
  int SaveToFile(const QString& path);
  // 0 read; -1 not (told).
  int LoadFromFile(const QString& path);
  // The file of module m (1..4) for a chosen path: the path itself for
  // module 1, "<name>-M<m>.xlsx" beside it for the others.
  static QString ModuleFile(const QString& path, int module);

 private:
  CWNModules* m_pModules = nullptr;
  bool m_bReady = false;
  QString m_strDevice;
  std::unique_ptr<CMSExcelHelper> m_pExcel;
};

// ---- steps 4 to 7: the motor pages ------------------------------------------------------

// A motor page: its run (or start) button and its stop button start and
// stop its module through the run register as a command run; the poll timer
// goes off with the page.
class CWNRunPage : public CWNPage {
 public:
  static constexpr int kRun = 2653, kStop = 2654;
  CWNRunPage(CWNModules* modules, int module);
  ~CWNRunPage() override;
  virtual void Run() = 0;
  virtual void Stop() = 0;
  void OnRunEnded(bool linkLost) override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int Module() const { return m_nModule; }

 protected:
  // Starts the module unless a code of `failed` was not written (one
  // message names them); text `notStarted` when the start fails.
  void StartRun(const QStringList& failed, int notStarted);
  // Stops the module; text `notStopped` when that fails.
  void StopRun(int notStopped);

  int m_nModule;
  bool m_bRunning = false;
};

class CWNVFRunDlg : public CWNRunPage {
 public:
  static constexpr int kTemplate = 2033;
  static constexpr int kPositive = 2621, kNegative = 2622, kSuppressOn = 2623, kSuppressOff = 2624;
  CWNVFRunDlg(CWNModules* modules, int module);
  void BuildTemplate(int) override;
  void CreateControls() override;
  void InitControls() override;
  void OnTimer(UINT_PTR id) override;
  void Run() override;
  void Stop() override;
  bool Running() const { return m_bRunning; }
};

// The identification of module 1's motor (its run button starts it).
class CWNParamDlg : public CWNRunPage {
 public:
  static constexpr int kTemplate = 2037;
  static constexpr int kStart = kRun, kState = 2409;
  explicit CWNParamDlg(CWNModules* modules);
  void BuildTemplate(int) override;
  void CreateControls() override;
  void InitControls() override;
  void OnTimer(UINT_PTR id) override;
  int CanSwitch() override;
  QString CannotSwitchMsg() override;
  void Run() override;
  void Stop() override;
  bool Running() const { return m_bRunning; }
};

// The FVC run: its buttons act without regard to whether it runs.
class CWNFVCDlg : public CWNRunPage {
 public:
  static constexpr int kTemplate = 2405;
  CWNFVCDlg(CWNModules* modules, int module);
  void BuildTemplate(int) override;
  void CreateControls() override;
  void InitControls() override;
  void OnTimer(UINT_PTR id) override;
  void Run() override;
  void Stop() override;
};

class CWNBasePage : public CWNPage {
 public:
  static constexpr int kModuleName = 0x3F00;  // "Module: WN-M_1_Hoist", the module the step runs
  static constexpr int kModule = 1;
  explicit CWNBasePage(CWNModules* modules);
  void CreateControls() override;
  void InitControls() override;
  void AdjustLayout() override;
  // Shows sub-page i; the runs of the sub-page left are stopped.
  void ShowSub(int i);
  int CurrentSub() const { return m_nCurrent; }
  CWNPage* Sub(int i) const;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  std::vector<CWNPage*> m_Pages;  // V/F, identification, FVC (children)
  int m_nCurrent = 0;
  bool m_bCreated = false;
};

// ---- step 11: the fieldbus --------------------------------------------------------------

class CWNModBusDlg : public CWNPage {
 public:
  static constexpr int kTemplate = 2035;
  CWNModBusDlg(CWNModules* modules, int module);
  void BuildTemplate(int) override;
  void InitControls() override;
  QStringList Apply();

 private:
  int m_nModule;
};

class CWNProfiBusDlg : public CWNPage {
 public:
  static constexpr int kTemplate = 2034;
  static constexpr int kWriteList = 2479, kReadList = 2480, kEditWrite = 2630, kEditRead = 2631;
  CWNProfiBusDlg(CWNModules* modules, int module);
  void BuildTemplate(int) override;
  void InitControls() override;
  void FillList(int listId);
  QStringList Apply();
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  CFunCode* m_WriteList[10] = {};
  CFunCode* m_ReadList[10] = {};
  int Module() const { return m_nModule; }

 private:
  int m_nModule;
};

// The PZD mapping of one direction (modal).
class CWNPzdSet : public CWNPage {
 public:
  static constexpr int kTemplate = 2043;
  static constexpr int kOk = 2688, kCancel = 2687;
  CWNPzdSet(CWNModules* modules, CFunCode** list, int module, QWidget* parent);
  void BuildTemplate(int) override;
  void InitControls() override;
  // Row i takes the parameter of that number (none when not found).
  void Choose(int row, const QString& number);
  void ClearRow(int row);
  void Ok();
  void Cancel();
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  CFunCode* m_Work[10] = {};

 private:
  CFunCode** m_pList;
  int m_nModule;
};

// The parameter tree of a module (modal).
class CWNFCodeWnd : public CWNPage {
 public:
  static constexpr int kTemplate = 2044;
  static constexpr int kTree = 0x3600, kOk = 2688, kCancel = 2687;
  CWNFCodeWnd(CWNModules* modules, int module, QWidget* parent);
  void BuildTemplate(int) override;
  void InitControls() override;
  void FillTree();
  void Select(QTreeWidgetItem* item);
  void Ok();
  QTreeWidget* Tree() const;
  QString Chosen() const { return m_strChosen; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nModule;
  QString m_strChosen;
};

class CWNBusSetDlg : public CWNPage {
 public:
  static constexpr int kTemplate = 2412;
  static constexpr int kModbus = 2472, kProfibus = 2473, kBaud = 2474, kFormat = 2475, kProtocol = 2491, kSave = 2692;
  CWNBusSetDlg(CWNModules* modules, const QString& device);
  void BuildTemplate(int) override;
  void CreateControls() override;
  void InitControls() override;
  void AdjustLayout() override;
  int CanSwitch() override;
  void ShowModule(int module);
  void SetMode(int mode);
  void Save(const QString& path);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  CWNProfiBusDlg* Profibus(int module) const { return m_Profi[module - 1]; }
  CWNModBusDlg* Modbus(int module) const { return m_Mod[module - 1]; }
  int Mode() const { return m_nMode; }
  CWNDataManage& Data() { return m_Data; }

 private:
  void ModeControls();
  int m_nMode = 1;
  int m_nModule = 1;
  // The pages of modules 1 .. 5 (a module without a parameter set has none).
  CWNModBusDlg* m_Mod[kWnModules] = {};
  CWNProfiBusDlg* m_Profi[kWnModules] = {};
  CWNDataManage m_Data;
};

// ---- steps 0, 2 and 3 -------------------------------------------------------------------

class CWNParamSrc : public CWNPage {
 public:
  static constexpr int kTemplate = 2045;
  static constexpr int kFromDrive = 2688, kFromDefaults = 2689, kFromFile = 2690, kPath = 2691, kBrowse = 2692,
                       kLoad = 2693, kNote = 2651;
  static constexpr UINT kLoadDone = WM_WN_LOAD_DONE;  // posted by the load worker (wParam: codes not read)
  CWNParamSrc(CWNModules* modules, const QString& device);
  ~CWNParamSrc() override;
  void BuildTemplate(int) override;
  void CreateControls() override;
  void InitControls() override;
  int CanSwitch() override;
  void SelectSource(int source);
  void Load();
  bool Busy() const { return m_bBusy; }
  // Ends a running load (the worker stops at its next code) and joins it.
  void CancelLoad();
  CWNDataManage& Data() { return m_Data; }
  QStringList NotRead() const { return m_NotRead; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void StartWorker(bool fromDrive);
  int m_nSelected = 2;
  int m_nLoaded = 0;
  bool m_bBusy = false;
  std::thread m_Worker;
  std::atomic<bool> m_bCancel{false};
  QStringList m_NotRead;
  std::shared_ptr<QStringList> m_pWorkerMisses;
  CWNDataManage m_Data;
};

class WNInputElec_Step2 : public CWNPage {
 public:
  static constexpr int kEdit1 = 0x3101, kEdit2 = 0x3102;
  explicit WNInputElec_Step2(CWNModules* modules);
  ~WNInputElec_Step2() override;
  void CreateControls() override;
  void InitControls() override;
  QString CannotSwitchMsg() override;
  void OnTimer(UINT_PTR id) override;
};

class WNVoidTest_Step3 : public CWNPage {
 public:
  static constexpr int kWriteA0 = 8448, kRun = 8449, kStop = 8450;
  static constexpr int kA0Edit = 0x3110, kU0Edit = 0x3111, kU1Edit = 0x3112;
  explicit WNVoidTest_Step3(CWNModules* modules);
  ~WNVoidTest_Step3() override;
  void CreateControls() override;
  void InitControls() override;
  int CanSwitch() override;
  QString CannotSwitchMsg() override;
  void OnTimer(UINT_PTR id) override;
  void OnRunEnded(bool linkLost) override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace trialrun
