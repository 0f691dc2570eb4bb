// Step 1 of the servo wizard: where the starting values come from.
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>

#include "certificate/userinterface.h"
#include "ioworker/readwritethread.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "servopages.h"
#include "sheetbridge/msexcelhelper.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/zelkstatic.h"

using namespace trialrun;

namespace trialrun {

// Fills a servo drive's pending parameter values from one of three sources: an upload from the
// drive, the catalogue defaults or a parameter file. Each choice first resolves the device and
// gathers the codes open to the current user into m_Codes, and the later steps work on that list
// alone. Defaults and file values are applied at once, while an upload runs on a worker and is
// finished when its closing message reaches OnMessage. File dialogs go through a replaceable pair
// of functions, and file imports are further limited to a fixed set of codes.
FileDialogs& Dialogs() {
  static FileDialogs dialogs{[](const QString& title, const QString& folder, const QString& filter) {
                               return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
                             },
                             [](const QString& title, const QString& proposed, const QString& filter) {
                               return QFileDialog::getSaveFileName(nullptr, title, proposed, filter);
                             }};
  return dialogs;
}

// Built once, on the first call, from inclusive ranges for each group: {2, 3} under H02 yields
// H02-02 and H02-03.
const std::set<QString>& ImportCodeSet() {
  static const std::set<QString> codes = [] {
    std::set<QString> s;
    // The two-digit padding matters because ApplyImportedValues looks codes up by their exact
    // number text; "H02-2" would match nothing.
    const auto add = [&s](const char* group, std::initializer_list<std::pair<int, int>> ranges) {
      for (const auto& [first, last] : ranges)
        for (int i = first; i <= last; ++i) s.insert(QString::asprintf("%s-%02d", group, i));
    };
    add("H02", {{0, 0}, {2, 3}, {5, 7}, {9, 12}, {25, 27}});
    add("H03", {{2, 19}, {50, 59}, {80, 81}});
    add("H04", {{0, 9}});
    add("H05", {{0, 1}, {5, 5}, {7, 7}, {9, 9}, {11, 11}, {13, 13}, {15, 15}, {17, 17}, {21, 21}, {38, 38}, {51, 51}});
    add("H06", {{0, 3}, {7, 9}, {15, 19}});
    add("H07", {{0, 3}, {7, 12}, {15, 15}, {17, 20}});
    // H11: the settings and every segment but its displacement (12 + 5k: 32-bit signed).
    add("H11", {{0, 5},
                {12, 12},
                {14, 17},
                {19, 22},
                {24, 27},
                {29, 32},
                {34, 37},
                {39, 42},
                {44, 47},
                {49, 52},
                {54, 57},
                {59, 62},
                {64, 67},
                {69, 72},
                {74, 77},
                {79, 82},
                {84, 87},
                {89, 91}});
    add("H12", {{0, 10}, {20, 67}});
    return s;
  }();
  return codes;
}

}  // namespace trialrun

namespace {

// The template, in dialog units.
constexpr int kNoteHeight = 14;
// A COLORREF holds blue, green and red from high to low byte, so the low byte set gives pure red.
constexpr COLORREF kRed = 0x0000FF;
const QString kParameterFiles = QStringLiteral("Parameter files (*.xlsx *.xls *.csv)");

}  // namespace

CSiFuTiaoShiStep_1::CSiFuTiaoShiStep_1() : m_pExcel(std::make_unique<CMSExcelHelper>()) {
  setObjectName(QStringLiteral("CSiFuTiaoShiStep_1"));
}

CSiFuTiaoShiStep_1::~CSiFuTiaoShiStep_1() {
  m_pWorker.reset();  // cancels and joins a running upload before the codes go
}

void CSiFuTiaoShiStep_1::BuildTemplate(int) {
  AddGroup(kGroup, Du(14, 14, 300, 96), QString());
  const int ids[] = {kFromDrive, kFromDefaults, kFromFile};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(this);
    SetDlgCtrlID(radio, ids[i]);
    radio->setGeometry(Du(34, 34 + 22 * i, 240, 14));
    radio->show();
    // The id is captured by value because the loop moves on before any click arrives.
    connect(radio, &QRadioButton::clicked, this, [this, id = ids[i]] {
      // Clicking a radio that is already checked also emits clicked, so the user can repeat a
      // choice, for example to import a second file.
      if (!Radio(id) || !Radio(id)->isChecked()) return;
      if (id == kFromDrive) OnFromDrive();
      else if (id == kFromDefaults) OnFromDefaults();
      else OnFromFile();
    });
  }
  AddStatic(kNote, Du(14, 122, 440, 90), QString());
}

QRadioButton* CSiFuTiaoShiStep_1::Radio(int id) const { return dynamic_cast<QRadioButton*>(GetDlgItem(this, id)); }

// Needs the controls of BuildTemplate, since the radios are used without a null test.
void CSiFuTiaoShiStep_1::CreateControls() {
  if (auto* g = dynamic_cast<QGroupBox*>(GetDlgItem(this, kGroup))) g->setTitle(LanText(kTextSourceGroup));
  Radio(kFromDrive)->setText(LanText(kTextFromDrive));
  Radio(kFromDefaults)->setText(LanText(kTextFromDefaults));
  Radio(kFromFile)->setText(LanText(kTextFromFile));
  if (auto* note = dynamic_cast<CZelkStatic*>(GetDlgItem(this, kNote))) {
    note->SetTextFont(kNoteHeight, PageFace());
    for (int state = 0; state < SKIN_DISABLED; ++state) note->m_skin.m_clrText[state] = kRed;
    note->SetWindowText(LanText(kTextSourceNote));
  }
}

// setChecked does not emit clicked, so this only marks the radio; no default is applied until the
// user clicks it.
void CSiFuTiaoShiStep_1::InitControls() { Radio(kFromDefaults)->setChecked(true); }

// Sets m_pDevice and m_nDeviceType for the methods below, which call it first each time. Returns 0
// for Integration and Cascade devices, and -1 for other types or when the device or its type
// cannot be found.
int CSiFuTiaoShiStep_1::PrepareDevice() {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  if (!db) return -1;
  m_pDevice = db->CreateIGetDeviceInfo(m_strDevice);
  deviceType type = Integration;
  if (!m_pDevice || !db->GetDeviceType(type, m_strDevice)) return -1;
  m_nDeviceType = type;
  return type == Integration || type == Cascade ? 0 : -1;
}

// Rebuilds m_Codes from the device's catalogue. The pointers are borrowed and not deleted here. A
// failure returns before the clear, so the previous list then stays as it was; Cascade devices
// count as a failure.
int CSiFuTiaoShiStep_1::CollectCodes() {
  if (PrepareDevice() != 0) return -1;
  const int level = CSingleton<CUserInterface>::Instance()->GetCurUserLimit();
  if (m_nDeviceType == Cascade) return -1;
  if (m_nDeviceType != Integration) return 0;
  CFunCodeInterface* set = m_pDevice->GetFunCodeInterface(m_strDevice, -1);
  if (!set) return -1;
  m_Codes.clear();
  const int n = static_cast<int>(set->GetFunCodeCount());
  for (int i = 0; i < n; ++i) {
    CFunCode* c = set->GetFunCodePtrByIndex(i);
    // The limit is inclusive: a code of access level 2 is kept for a user of level 2 or 3 and left
    // out for level 1.
    if (c && c->accessLevel <= level) m_Codes.push_back(c);
  }
  return 0;
}

// Touches the codes in m_Codes only, so codes above the user's level keep their pending values.
// Defaults pass through SignToUnsign, as imported values do, because SetAmendValue is handed the
// unsigned form.
void CSiFuTiaoShiStep_1::ApplySource(int source) {
  for (CFunCode* c : m_Codes) {
    if (source == kCurrentValues) c->DiscardAmendValue();
    else if (source == kDefaults) c->SetAmendValue(c->SignToUnsign(c->defaultValue));
  }
}

// A return of 0 does not promise a link: m_pDataSrv may still be null, which OnFromDrive tests
// separately.
int CSiFuTiaoShiStep_1::AttachDataSrv() {
  if (PrepareDevice() != 0) return -1;
  m_pDataSrv = m_pDevice->GetDataSrv(m_strDevice);
  return m_nDeviceType == Cascade ? -1 : 0;
}

int CSiFuTiaoShiStep_1::LoadDeviceModel() {
  if (PrepareDevice() != 0) return -1;
  if (m_nDeviceType == Integration) {
    m_pDevice->GetDeviceModel(m_Model, m_strDevice, -1);
    return 0;
  }
  if (m_nDeviceType == Cascade) {
    m_nModules = m_pDevice->GetModuleNum(m_strDevice);
    for (int m = 1; m < m_nModules; ++m) m_pDevice->GetDeviceModel(m_Model, m_strDevice, m);
    return 0;
  }
  return -1;
}

// Created on first use and kept for later uploads; the page owns it, and callers must not delete
// the pointer.
IReadWriteThread* CSiFuTiaoShiStep_1::Worker() {
  if (!m_pWorker) m_pWorker = std::make_unique<IReadWriteThread>();
  return m_pWorker.get();
}

// Only starts the upload and returns. The values are taken over later, in OnMessage, when the
// worker reports its end.
void CSiFuTiaoShiStep_1::OnFromDrive() {
  if (CollectCodes() != 0 || AttachDataSrv() != 0) return;
  // Tested before Worker() is called, so an offline drive costs a message box and no thread
  // object.
  if (!m_pDataSrv || !m_pDataSrv->GetConnectState()) {
    CMessageBoxService::Instance()->Show(this, LanText(kTextOffline), QString(), MB_OK | MB_ICONWARNING, kTextOffline);
    return;
  }
  IReadWriteThread* worker = Worker();
  if (worker->IsBusy()) return;  // the upload that runs ends with the same answer
  // The worker reads the listed codes on its own thread, shows its wait
  // dialog and error list, and ends with WM_FASTDEBUG_OPER 1 to this page.
  m_Groups.assign(1, &m_Codes);
  // The worker reports to this window, so it has to be known before the upload starts.
  worker->SetMainHwnd(this);
  // The worker is given the address of m_Groups, which in turn points at m_Codes; both are members
  // so that they outlive this call.
  worker->CreateRecFCodeThread_Device(m_strDevice, m_pDataSrv, &m_Groups, -1);
}

void CSiFuTiaoShiStep_1::OnFromDefaults() {
  if (CollectCodes() != -1) ApplySource(kDefaults);
}

void CSiFuTiaoShiStep_1::OnFromFile() {
  QString folder;
  // Without a usable device the dialog still opens, just with no proposed folder.
  if (PrepareDevice() == 0) folder = m_pDevice->GetDataFolderPath(2, m_strDevice);
  const QString path = Dialogs().open(LanText(kTextImportTitle), folder, kParameterFiles);
  if (path.isEmpty()) return;
  ImportFile(path);
}

int CSiFuTiaoShiStep_1::ImportFile(const QString& path) {
  // suffix() takes the text after the last dot, so "drive.v2.XLSX" counts as xlsx.
  const QString ext = QFileInfo(path).suffix().toLower();
  const bool csv = ext == QLatin1String("csv");
  const bool workbook = ext == QLatin1String("xlsx") || ext == QLatin1String("xls");
  if (!csv && !workbook) return -1;
  // The model has to be loaded before the readers below, which take it as an argument. Cascade
  // devices pass LoadDeviceModel but stop here at CollectCodes.
  if (LoadDeviceModel() == -1 || CollectCodes() == -1) return -1;
  std::map<QString, QString> values;
  if (csv) m_pExcel->ReadIntegrationDataFromCSV(path, m_Model, values);
  else if (m_nDeviceType == Integration) m_pExcel->ReadIntegrationDataFromExcel(path, m_Model, values);
  return ApplyImportedValues(values);
}

// Walks the device's codes rather than the file's entries, so an entry that is unknown to the
// device, above the user's level or outside the import set is passed over silently. Only
// unreadable or out-of-range values are reported.
int CSiFuTiaoShiStep_1::ApplyImportedValues(const std::map<QString, QString>& values) {
  const std::set<QString>& importable = ImportCodeSet();
  bool notice = false;
  int applied = 0;
  QStringList refused;
  for (CFunCode* c : m_Codes) {
    if (!importable.count(c->number)) continue;
    const auto it = values.find(c->number);
    if (it == values.end()) continue;
    // Set before the value is checked, so a flagged code found in the file raises the notice even
    // if its value is then refused.
    if (c->noticeFlag != 0) notice = true;
    long long raw = 0;
    // Both limits are allowed values: with limits 0 and 100, the raw value 100 passes and 101 is
    // refused. The comparison uses the wide raw value, before it is narrowed to int below.
    if (!c->ParseShowText(it->second, &raw) || raw < c->minimum || raw > c->maximum) {
      refused << c->number + QStringLiteral(" = ") + it->second;
      continue;
    }
    c->SetAmendValue(c->SignToUnsign(static_cast<int>(raw)));
    ++applied;
  }
  if (notice)
    CMessageBoxService::Instance()->Show(this, LanText(kTextImportNotice), QString(), MB_OK | MB_ICONINFORMATION,
                                         kTextImportNotice);
  // Refusals are gathered during the loop and shown together, after the accepted values are
  // already pending.
  if (!refused.isEmpty())
    CMessageBoxService::Instance()->Show(this, LanText(kTextImportRefused) + QStringLiteral("\n") + refused.join('\n'),
                                         QString(), MB_OK | MB_ICONWARNING, kTextImportRefused);
  return applied;
}

LRESULT CSiFuTiaoShiStep_1::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_FASTDEBUG_OPER) {
    if (wParam != RW_NOTIFY_UPLOAD) return -1;
    // The upload ended: the values read become pending. After a failure
    // (the worker listed it) only the codes read this time take theirs.
    const bool failed = lParam == RW_NOTIFY_FAILED;
    for (CFunCode* c : m_Codes) {
      // If an upload of ten codes fails after three were read, those three take the drive's values
      // and the other seven keep what was pending.
      if (!failed || c->IsReadOk()) c->DiscardAmendValue();
    }
    return 0;
  }
  return CFastDebugPageBase::OnMessage(msg, wParam, lParam);
}
