// The rectifier's circuit check (step 1), the stop and power-down check
// (step 8) and the commissioning data of the WN wizard.
#include <QDateTime>
#include <QFileInfo>

#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "sheetbridge/msexcelhelper.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "wnpages.h"
#include "wntexts.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"

namespace trialrun {

namespace {
constexpr unsigned kPoweredDown = 20044;  // "U0-00" of the rectifier from which it reports powered down
// Control ids run on from here: 0x3000 is the heading and 0x3001 to 0x3004 are the numbered lines
// below it.
constexpr int kStaticFirst = 0x3000;
// Counts the heading too, so the loops that start at 1 handle four lines. The texts are read
// consecutively from kTextWnCheckLines, so this count and the texts must change together.
constexpr int kCheckLines = 5;

// The text number goes in twice, once to fetch the words and once as the last argument of Show.
// The owner may be null, as the data functions below have no window to pass.
void Box(QWidget* owner, int text, UINT type = MB_OK | MB_ICONWARNING) {
  CMessageBoxService::Instance()->Show(owner, LanText(text), QString(), type, text);
}
}  // namespace

// ---- step 1: the circuit check -----------------------------------------------------------

WNCircleCheck_Step1::WNCircleCheck_Step1(CWNModules* modules) : CWNPage(modules) {
  setObjectName(QStringLiteral("WNCircleCheck_Step1"));
}

// The rectangles here are only placeholders, with both buttons on the same spot, until
// AdjustLayout places everything. m_bCreated is set last because AdjustLayout relies on every
// control being there.
void WNCircleCheck_Step1::CreateControls() {
  AddButton(kStart, QRect(20, 20, 180, 80), QString())->SetBlueStyle();
  AddButton(kStop, QRect(20, 20, 180, 80), QString())->SetBlueStyle();
  for (int i = 0; i < kCheckLines; ++i) AddStatic(kStaticFirst + i, QRect(10, 10, 190, 40), QString(), 13);
  m_bCreated = true;
}

void WNCircleCheck_Step1::InitControls() {
  SetText(kStart, LanText(kTextWnCheckStart));
  if (auto* b = dynamic_cast<CZelkButton*>(GetDlgItem(this, kStart))) b->setText(LanText(kTextWnCheckStart));
  if (auto* b = dynamic_cast<CZelkButton*>(GetDlgItem(this, kStop))) b->setText(LanText(kTextWnStopCaption));
  SetText(kStaticFirst, LanText(kTextWnCheckLines));
  for (int i = 1; i < kCheckLines; ++i)
    SetText(kStaticFirst + i, QStringLiteral("%1) ").arg(i) + LanText(kTextWnCheckLines + i));
}

// GetDlgItem's results are used without a null test, so a call before CreateControls has to end at
// the guard.
void WNCircleCheck_Step1::AdjustLayout() {
  if (!m_bCreated) return;
  GetDlgItem(this, kStaticFirst)->setGeometry(20, 40, 200, 16);
  int y = 76;
  // Each line moves y on by its height plus 20. The third line is twice as high, so the tops are
  // 76, 112, 148 and 200, and y ends at 236, which puts the buttons at 256.
  for (int i = 1; i < kCheckLines; ++i) {
    const int h = i == 3 ? 32 : 16;
    GetDlgItem(this, kStaticFirst + i)->setGeometry(50, y, 500, h);
    y += h + 20;
  }
  GetDlgItem(this, kStart)->setGeometry(200, y + 20, 100, 30);
  GetDlgItem(this, kStop)->setGeometry(400, y + 20, 100, 30);
}

// Turns the register's result round: Start gives 0 on success, this method gives 1. After a
// failure the button stays enabled and m_bRunning stays false, so the user can press start again.
int WNCircleCheck_Step1::StartCheck() {
  const int r = M().Runs().Start(this, kWnRectifier, WNRunKind::Check);
  if (r != 0) return 0;
  EnableControl(kStart, false);
  m_bRunning = true;
  return 1;
}

// A failed stop leaves m_bRunning and the disabled start button as they were, because the check
// may still be running and the stop must stay possible. A report of 0 keeps the method quiet for
// callers that show their own message.
int WNCircleCheck_Step1::StopCheck(int report) {
  if (M().Runs().Stop(this, kWnRectifier, WNRunKind::Check) != 0) {
    if (report) Box(this, kTextWnCheckNotStopped);
    return 0;
  }
  EnableControl(kStart, true);
  m_bRunning = false;
  return 1;
}

// Reached through the register's onEnded callback, which CWNFastDebug passes on to the page that
// owns the run. It only resets the page's state and sends no stop of its own.
void WNCircleCheck_Step1::OnRunEnded(bool linkLost) {
  EnableControl(kStart, true);
  m_bRunning = false;
  if (linkLost) Box(this, kTextWnLinkLost);
}

int WNCircleCheck_Step1::CanSwitch() {
  // A start whose reply failed is stopped too.
  if (!m_bRunning && !M().Runs().Started(this)) return 1;
  // Quiet, since CannotSwitchMsg supplies the same text for a refused step change. A failed stop
  // returns 0 and keeps the wizard on this step.
  return StopCheck(0);
}

QString WNCircleCheck_Step1::CannotSwitchMsg() { return LanText(kTextWnCheckNotStopped); }

LRESULT WNCircleCheck_Step1::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    // A start while the check runs matches neither branch and is dropped.
    if (wParam == kStart && !m_bRunning) {
      if (!CheckOnline()) return 0;
      if (StartCheck() == 0) Box(this, kTextWnCheckNotStarted);
    } else if (wParam == kStop && (m_bRunning || M().Runs().Started(this))) {
      // The stop goes out even if m_bRunning is false, as long as the register holds a start of
      // this page. That covers a start that was sent but whose reply failed.
      if (!CheckOnline()) return 0;
      StopCheck(1);
    }
    return 0;
  }
  if (msg == WM_ZELK_BUTTON_UP) return 0;
  return CWNPage::OnMessage(msg, wParam, lParam);
}

// ---- step 8: the stop and power-down check -----------------------------------------------

CWNConvertDlg::CWNConvertDlg(CWNModules* modules) : CWNPage(modules) { setObjectName(QStringLiteral("CWNConvertDlg")); }

// Ends the polling before the page's members go, so no tick can reach a half-destroyed page.
CWNConvertDlg::~CWNConvertDlg() { m_Timers.KillTimer(kPollTimer); }

void CWNConvertDlg::BuildTemplate(int) {
  AddStatic(2437, QRect(20, 20, 400, 22), LanText(55417), 14);
  AddStatic(2438, QRect(40, 50, 720, 22), LanText(55418));
  AddStatic(2439, QRect(40, 76, 600, 22), LanText(55419));
  AddStatic(2440, QRect(40, 102, 600, 22), LanText(55420));
  AddStatic(0x3400, QRect(40, 150, 100, 22), LanText(55421));
  AddEdit(kState, QRect(140, 148, 120, 24));
  AddStatic(0x3401, QRect(40, 186, 100, 22), LanText(55422));
  AddEdit(kBus, QRect(140, 184, 120, 24));
  AddButton(kStop, QRect(300, 166, 100, 30), LanText(55423))->SetBlueStyle();
}

// Both fields are disabled because they only display values. They are filled once here so that
// they are not blank until the first poll tick.
void CWNConvertDlg::InitControls() {
  SetText(0x3401, LabelWithUnit(LanText(55422), QStringLiteral("U0-01"), kWnRectifier));
  EnableControl(kState, false);
  EnableControl(kBus, false);
  ShowCode(kState, QStringLiteral("U0-00"), kWnRectifier);
  ShowCode(kBus, QStringLiteral("U0-01"), kWnRectifier);
  // U0-24 is monitored although no field starts with it, because OnTimer reads it to choose what
  // the state field shows.
  Monitor({"U0-00", "U0-01", "U0-24"}, kWnRectifier);
  StartPoll();
}

void CWNConvertDlg::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  // A nonzero U0-24 takes the state field over from U0-00. Once it is 0 again, the next tick
  // brings U0-00 back.
  const bool state = M().ReadValue(QStringLiteral("U0-24"), kWnRectifier) != 0;
  ShowCode(kState, state ? QStringLiteral("U0-24") : QStringLiteral("U0-00"), kWnRectifier);
  ShowCode(kBus, QStringLiteral("U0-01"), kWnRectifier);
}

void CWNConvertDlg::SendStop() {
  if (!CheckOnline()) return;
  // The stop of the rectifier's run, whichever step started it.
  if (M().Runs().Stop(this, kWnRectifier, WNRunKind::Command) != 0) Box(this, kTextWnStopFailed);
  else Box(this, kTextWnStopSent, MB_OK | MB_ICONINFORMATION);
}

// A U0-00 of 20044 or more lets the step go at once. At 20043 the user is asked, and only Yes lets
// the wizard move on.
int CWNConvertDlg::CanSwitch() {
  if (M().ReadValue(QStringLiteral("U0-00"), kWnRectifier) >= kPoweredDown) return 1;
  return CMessageBoxService::Instance()->Show(this, LanText(kTextWnNotPoweredDown), QString(),
                                              MB_YESNO | MB_ICONQUESTION, kTextWnNotPoweredDown) == IDYES
             ? 1
             : 0;
}

QString CWNConvertDlg::CannotSwitchMsg() { return LanText(kTextWnConvertMsg); }

LRESULT CWNConvertDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_BUTTON_UP) {
    if (wParam == kStop) SendStop();
    return 0;
  }
  return CWNPage::OnMessage(msg, wParam, lParam);
}

// ---- the commissioning data ----------------------------------------------------------------

CWNDataManage::CWNDataManage() : m_pExcel(std::make_unique<CMSExcelHelper>()) {}

CWNDataManage::~CWNDataManage() = default;

// Returns 1 once the modules are bound to this device and all four sets exist, otherwise 0. After
// one success, later calls return 1 without looking at their arguments. The modules are kept as a
// plain pointer, so they must outlive the calls that save and load.
int CWNDataManage::Init(CWNModules* modules, const QString& device) {
  if (m_bReady) return 1;
  m_pModules = modules;
  m_strDevice = device;
  if (!modules || !modules->Bound() || modules->Device() != device) return 0;
  for (int m = 1; m <= 4; ++m)
    if (!modules->Set(m)) return 0;
  m_bReady = true;
  return 1;
}

// Derives one workbook name per module from the path the user chose. "C:/d/run.xls" gives
// "C:/d/run.xlsx" for module 1 and "C:/d/run-M2.xlsx" for module 2. Save and load both go through
// here, so they agree on the names.
QString CWNDataManage::ModuleFile(const QString& path, int module) {
  QFileInfo info(path);
  // Only an Excel suffix is cut off. A name such as "run.v2" stays whole and becomes
  // "run.v2.xlsx".
  QString base = info.suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0 ||
                         info.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0
                     ? info.path() + QLatin1Char('/') + info.completeBaseName()
                     : path;
  if (module == 1) return base + QStringLiteral(".xlsx");
  return base + QStringLiteral("-M%1.xlsx").arg(module);
}

namespace {
// Fills model for one module of the device. False means that the database interface, the device's
// info or the model could not be had.
bool ModuleModel(const QString& device, int module, _DeviceModel& model) {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  IGetDeviceInfo* info = db ? db->CreateIGetDeviceInfo(device) : nullptr;
  return info && info->GetDeviceModel(model, device, module);
}
}  // namespace

// Returns 0 when all four workbooks are written and -1 otherwise. A failure at module 3 leaves the
// new files of modules 1 and 2 on disk.
int CWNDataManage::SaveToFile(const QString& path) {
  if (!m_bReady) {
    Box(nullptr, kTextWnNoDeviceInfo);
    return -1;
  }
  if (path.isEmpty()) return -1;
  // The four workbooks share one time cell: the load tells a set from a mix.
  m_pExcel->SetExportTime(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  // Clears the shared time on every way out of the function, the early returns included, so that
  // it does not stay set in the helper for a later export.
  const struct ShareEnds {
    CMSExcelHelper* excel;
    ~ShareEnds() { excel->SetExportTime(QString()); }
  } shareEnds{m_pExcel.get()};
  for (int m = 1; m <= 4; ++m) {
    _DeviceModel model;
    std::vector<CFunCode*>* codes = m_pModules->Set(m) ? m_pModules->Set(m)->GetFunCodeVectorPtr() : nullptr;
    if (!codes || !ModuleModel(m_strDevice, m, model)) {
      Box(nullptr, kTextWnDataNotWritten);
      return -1;
    }
    _DeviceRWInfo info;
    info.strFilePath = ModuleFile(path, m);
    info.strDeviceName = m_strDevice;
    info.strDriveName = QString::number(m);
    info.nModuleIndex = 0;
    std::vector<std::vector<CFunCode*>*> list{codes};
    if (m_pExcel->WriteCascadeDataToExcel(info, model, &list, true) != 0) return -1;  // the helper told why
  }
  return 0;
}

// Works in three passes: read all four files, check every value, then set them. Each return of -1
// comes before the first SetCurValue, so a refused load leaves the current values untouched.
int CWNDataManage::LoadFromFile(const QString& path) {
  if (!m_bReady) {
    Box(nullptr, kTextWnNoDeviceInfo);
    return -1;
  }
  // Every module's file is read before any value changes.
  std::map<QString, QString> tables[5];
  // Sized 5 so that the module number 1 to 4 is the index. Entry 0 stays unused here and in
  // tables.
  QString times[5];
  for (int m = 1; m <= 4; ++m) {
    _DeviceModel model;
    if (!ModuleModel(m_strDevice, m, model)) {
      Box(nullptr, kTextWnDataNotRead);
      return -1;
    }
    _DeviceRWInfo info;
    info.strFilePath = ModuleFile(path, m);
    info.strDeviceName = m_strDevice;
    if (m_pExcel->ReadCascadeDataFromExcel(info, model, tables[m]) != 0) return -1;  // the helper told why
    times[m] = m_pExcel->LastReadTime();
  }
  // Workbooks of different saves (one save killed half-way) are no set.
  for (int m = 2; m <= 4; ++m) {
    // Comparing each time with that of module 1 is enough to prove all four equal.
    if (times[m] != times[1]) {
      Box(nullptr, kTextWnDataMixed);
      return -1;
    }
  }
  // Every value is checked before any is set: one that is no value of its
  // code, or lies outside its range, refuses the file.
  std::lock_guard<std::mutex> lock(m_pModules->ValuesMutex());
  std::vector<std::pair<CFunCode*, long long>> taken;
  // Refusals are gathered over all modules instead of stopping at the first, so one message can
  // name them together.
  QStringList refused;
  for (int m = 1; m <= 4; ++m) {
    CFunCodeInterface* set = m_pModules->Set(m);
    std::vector<CFunCode*>* codes = set ? set->GetFunCodeVectorPtr() : nullptr;
    if (!codes) continue;
    for (CFunCode* c : *codes) {
      if (!c) continue;
      const auto it = tables[m].find(c->number);
      // A code that the workbook does not list keeps its current value and is not counted as an
      // error.
      if (it == tables[m].end()) continue;
      long long raw = 0;
      // The text as the code shows it: "12.5" of a code with two decimals is 1250.
      if (!c->ParseShowText(it->second, &raw) || raw < c->minimum || raw > c->maximum) {
        refused << QStringLiteral("M%1 %2 = %3").arg(m).arg(c->number, it->second);
        continue;
      }
      taken.emplace_back(c, raw);
    }
  }
  if (!refused.isEmpty()) {
    // Shows at most the first 20 refusals, each in the form "M2 F1-01 = 99", which keeps the
    // message box to a readable size.
    CMessageBoxService::Instance()->Show(
        nullptr, LanText(kTextWnDataOutOfRange) + QStringLiteral("\n") + refused.mid(0, 20).join(QLatin1Char('\n')),
        QString(), MB_OK | MB_ICONWARNING, kTextWnDataOutOfRange);
    return -1;
  }
  // Reached only with nothing refused. The range test used raw as parsed, and the conversion to
  // the unsigned form comes after it.
  for (const auto& [c, raw] : taken) c->SetCurValue(c->SignToUnsign(static_cast<int>(raw)));
  return 0;
}

}  // namespace trialrun
