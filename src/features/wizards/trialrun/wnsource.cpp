// Steps 0, 2 and 3 of the WN wizard: the parameter source of modules 1 to 4,
// the input power-on and the rectifier's no-load test.
#include <QRadioButton>

#include "paramcatalog/funcodeinterface.h"
#include "servopages.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/ctrlid.h"
#include "winui/messages.h"
#include "winui/msgbox.h"
#include "wnpages.h"
#include "wntexts.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"

namespace trialrun {

namespace {

// "0.0 to 100.0 %": a code's range as its values are shown.
QString RangeText(const CFunCode& code) {
  // Divides a raw catalog value by 10 once per decimal and prints it with that many digits. With
  // two decimals the scale is 100, so raw 5000 becomes "50.00". Codes without decimals skip
  // floating point and print the integer as it is.
  const auto shown = [&code](long long raw) {
    if (code.decimals <= 0) return QString::number(raw);
    double scale = 1;
    for (int i = 0; i < code.decimals; ++i) scale *= 10;
    return QString::number(static_cast<double>(raw) / scale, 'f', code.decimals);
  };
  QString text = LanText(kTextWnRange).arg(shown(code.minimum), shown(code.maximum));
  if (!code.unit.isEmpty()) text += QLatin1Char(' ') + code.unit;
  return text;
}

constexpr unsigned kRectifierRunning = 10088;  // "U0-00" of the rectifier from which the no-load test is fine
// The sources count from 1 because CanSwitch() reads 0 in m_nLoaded as nothing loaded yet.
constexpr int kSourceDrive = 1, kSourceDefaults = 2, kSourceFile = 3;
constexpr int kLoadModules = 4;  // modules 1 .. 4

// The text number goes to the service twice, once resolved to the message and once as the number
// itself. Without a type the box is a warning with OK.
void Box(QWidget* owner, int text, UINT type = MB_OK | MB_ICONWARNING) {
  CMessageBoxService::Instance()->Show(owner, LanText(text), QString(), type, text);
}

}  // namespace

// ---- step 0: the parameter source ------------------------------------------------------------

CWNParamSrc::CWNParamSrc(CWNModules* modules, const QString& device) : CWNPage(modules) {
  m_strDevice = device;
  setObjectName(QStringLiteral("CWNParamSrc"));
}

// The worker uses members of this page, and destroying a std::thread that is still joinable ends
// the process, so it is joined before the members go.
CWNParamSrc::~CWNParamSrc() { CancelLoad(); }

// Asks the worker to stop and waits for it. The flag is tested before each code, so the wait lasts
// at most as long as the code in progress. Call it from the page's side, because the worker can't
// join itself. The flag is cleared afterwards, or the next worker would stop at its first code.
void CWNParamSrc::CancelLoad() {
  m_bCancel = true;
  if (m_Worker.joinable()) m_Worker.join();
  m_bCancel = false;
}

void CWNParamSrc::BuildTemplate(int) {
  const struct {
    int id;
    QString text;
  } radios[] = {{kFromDrive, LanText(55453)}, {kFromDefaults, LanText(55454)}, {kFromFile, LanText(55455)}};
  int y = 40;
  // The radios stand at y 40, 74 and 108, which leaves y at 142 for the path row. The load button
  // and the note are placed relative to that row.
  for (const auto& r : radios) {
    QRadioButton* radio = AddRadio(r.id, QRect(60, y, 200, 24), r.text);
    // The id is captured by value, since both r and the array it refers to are gone when the click
    // arrives.
    connect(radio, &QRadioButton::clicked, this, [this, id = r.id] {
      SelectSource(id == kFromDrive ? kSourceDrive : id == kFromDefaults ? kSourceDefaults : kSourceFile);
    });
    y += 34;
  }
  AddEdit(kPath, QRect(80, y, 400, 24));
  AddButton(kBrowse, QRect(490, y, 40, 24), QStringLiteral("..."));
  AddButton(kLoad, QRect(60, y + 50, 140, 30), LanText(55456));
  AddStatic(kNote, QRect(60, y + 100, 600, 22), LanText(55457));
}

void CWNParamSrc::CreateControls() {
  // The path can't be typed. It changes through the browse button, whose handler calls SetText().
  EnableControl(kPath, false);
  for (int id : {kLoad, kBrowse})
    if (auto* b = dynamic_cast<CZelkButton*>(GetDlgItem(this, id))) b->SetBlueStyle();
}

void CWNParamSrc::InitControls() {
  SelectSource(kSourceDefaults);
  m_Data.Init(m_pModules, m_strDevice);
}

// Keeps m_nSelected and the three radios in step. setChecked() doesn't emit clicked(), so the
// handlers connected in BuildTemplate() aren't entered again from here.
void CWNParamSrc::SelectSource(int source) {
  m_nSelected = source;
  Radio(kFromDrive)->setChecked(source == kSourceDrive);
  Radio(kFromDefaults)->setChecked(source == kSourceDefaults);
  Radio(kFromFile)->setChecked(source == kSourceFile);
}

// Loads the parameters of modules 1 to 4 on a second thread, from the drive or from the catalog's
// defaults. The page stays busy until the worker's kLoadDone message reaches OnMessage(), which
// joins the thread and reports the result.
void CWNParamSrc::StartWorker(bool fromDrive) {
  // A std::thread that is still joinable must not be assigned to, so an earlier worker is joined
  // first.
  CancelLoad();
  // The source is noted at the start of the load. CanSwitch() tests m_bBusy before it looks at
  // this value, so an unfinished load still holds the step.
  m_nLoaded = m_nSelected;
  EnableControl(kLoad, false);
  m_bBusy = true;
  m_NotRead.clear();
  // The codes of modules 1 to 4, gathered on this thread.
  std::vector<std::pair<int, CFunCode*>> codes;
  // A module without a set or a code list is passed over, as are null entries. The worker gets
  // pointers, not copies, so the codes must outlive it.
  for (int m = 1; m <= kLoadModules; ++m) {
    CFunCodeInterface* set = M().Set(m);
    std::vector<CFunCode*>* list = set ? set->GetFunCodeVectorPtr() : nullptr;
    if (!list) continue;
    for (CFunCode* c : *list)
      if (c) codes.emplace_back(m, c);
  }
  CWNModules* modules = m_pModules;
  QPointer<CWNParamSrc> self(this);
  m_Worker = std::thread([this, self, modules, codes = std::move(codes), fromDrive] {
    auto misses = std::make_shared<QStringList>();
    for (const auto& [module, code] : codes) {
      if (m_bCancel) break;
      if (fromDrive) {
        // A failed read is noted as module and number, such as "2:F0-02", and the loop goes on
        // with the next code.
        if (modules->ReadFromDrive(module, code) != 0)
          misses->append(QStringLiteral("%1:%2").arg(module).arg(code->number));
      } else {
        // The lock is taken for one code at a time, so another thread that needs the values waits
        // for a single assignment and not for the whole list.
        std::lock_guard<std::mutex> lock(modules->ValuesMutex());
        // The default passes through SignToUnsign() before it is stored, because the current value
        // is held in the unsigned form.
        code->SetCurValue(code->SignToUnsign(code->defaultValue));
      }
    }
    // A worker that finds the cancel flag set leaves without publishing its list or posting
    // kLoadDone, so no result is announced for a load that was broken off.
    if (m_bCancel) return;
    m_pWorkerMisses = misses;  // read by the page after the posted message (the post orders it)
    // Controls and message boxes are left to OnMessage(). The worker just posts and ends, so it
    // doesn't wait for the page while the page may be waiting in a join.
    PostMessage(HWND(self.data()), kLoadDone, 0, 0);
  });
}

// The drive and the defaults go through StartWorker() and return at once, while a file is read
// here on the calling thread. Each source needs m_Data to be ready, and the drive needs the link
// as well.
void CWNParamSrc::Load() {
  switch (m_nSelected) {
    case kSourceDrive:
      if (!m_Data.Ready()) return Box(this, kTextWnNotReady);
      if (!CheckOnline()) return;
      StartWorker(true);
      break;
    case kSourceDefaults:
      if (!m_Data.Ready()) return Box(this, kTextWnNotReady);
      StartWorker(false);
      break;
    case kSourceFile: {
      if (!m_Data.Ready()) return Box(this, kTextWnNotReady);
      const QString path = Text(kPath);
      if (path.isEmpty()) return Box(this, kTextWnNoPath);
      m_nLoaded = m_nSelected;
      EnableControl(kLoad, false);
      m_bBusy = true;
      const int r = m_Data.LoadFromFile(path);
      EnableControl(kLoad, true);
      if (r == 0) Box(this, kTextWnLoaded, MB_OK | MB_ICONINFORMATION);
      // Cleared after the box has returned, so CanSwitch() still refuses the step while the result
      // is being shown.
      m_bBusy = false;
      break;
    }
    default: Box(this, kTextWnNoSource); break;
  }
}

// Returns 0 to stay and 1 to go on. With the defaults loaded (2) and the drive selected afterwards
// (1), the user is asked. Yes sets the selection back to 2 and lets the step pass, and any other
// answer stays here.
int CWNParamSrc::CanSwitch() {
  if (m_bBusy) {
    Box(this, kTextWnLoadBusy);
    return 0;
  }
  if (m_nLoaded == 0) {
    Box(this, kTextWnNothingLoaded);
    return 0;
  }
  if (m_nSelected != m_nLoaded) {
    if (CMessageBoxService::Instance()->Show(this, LanText(kTextWnOtherSource), QString(), MB_YESNO | MB_ICONQUESTION,
                                             kTextWnOtherSource) != IDYES)
      return 0;
    SelectSource(m_nLoaded);
  }
  return 1;
}

LRESULT CWNParamSrc::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kLoadDone) {
    // The join comes before the list is read, so the worker has finished with m_pWorkerMisses by
    // then.
    if (m_Worker.joinable()) m_Worker.join();
    m_NotRead = m_pWorkerMisses ? *m_pWorkerMisses : QStringList();
    m_pWorkerMisses.reset();
    EnableControl(kLoad, true);
    // Codes that failed are listed in place of the success box. The source still counts as loaded,
    // since m_nLoaded was set when the worker started.
    if (!m_NotRead.isEmpty()) ReportFailed(kTextWnNotRead, m_NotRead);
    else Box(this, kTextWnLoaded, MB_OK | MB_ICONINFORMATION);
    m_bBusy = false;
    return 0;
  }
  if (msg == WM_ZELK_BUTTON_UP) {
    if (wParam == kBrowse) {
      const QString path = Dialogs().open(LanText(kTextWnOpenTitle), QString(), LanText(kTextWnDataFilter));
      // A cancelled dialog gives an empty path, and the one chosen earlier then stays in the
      // field.
      if (!path.isEmpty()) SetText(kPath, path);
    } else if (wParam == kLoad) {
      Load();
    }
    return 0;
  }
  return CWNPage::OnMessage(msg, wParam, lParam);
}

// ---- step 2: input power-on ---------------------------------------------------------------------

WNInputElec_Step2::WNInputElec_Step2(CWNModules* modules) : CWNPage(modules) {
  setObjectName(QStringLiteral("WNInputElec_Step2"));
}

WNInputElec_Step2::~WNInputElec_Step2() { m_Timers.KillTimer(kPollTimer); }

void WNInputElec_Step2::CreateControls() {
  AddStatic(0x3100, QRect(20, 40, 200, 30), QString(), 13);
  AddStatic(0x3103, QRect(50, 76, 500, 30), QString(), 13);
  AddStatic(0x3104, QRect(50, 112, 500, 30), QString(), 13);
  AddStatic(0x3105, QRect(50, 182, 130, 16), QString(), 13);
  AddEdit(kEdit1, QRect(185, 180, 100, 24))->setEnabled(false);
  AddStatic(0x3106, QRect(50, 218, 130, 16), QString(), 13);
  AddEdit(kEdit2, QRect(185, 216, 100, 24))->setEnabled(false);
}

void WNInputElec_Step2::InitControls() {
  // The texts run on from 603: the heading, two instructions (604 and 605), two labels (606 and
  // 607) and the refusal text (608) used by CannotSwitchMsg().
  SetText(0x3100, LanText(kTextWnPowerOn) + QStringLiteral(":"));
  SetText(0x3103, QStringLiteral("1) ") + LanText(kTextWnPowerOn + 1));
  SetText(0x3104, QStringLiteral("2) ") + LanText(kTextWnPowerOn + 2));
  SetText(0x3105, LabelWithUnit(LanText(kTextWnPowerOn + 3), QStringLiteral("U0-00"), kWnRectifier));
  SetText(0x3106, LabelWithUnit(LanText(kTextWnPowerOn + 4), QStringLiteral("U0-01"), kWnRectifier));
  ShowCode(kEdit1, QStringLiteral("U0-00"), kWnRectifier);
  ShowCode(kEdit2, QStringLiteral("U0-01"), kWnRectifier);
  // U0-24 has no field of its own, but OnTimer() reads it to choose what the first field shows, so
  // it has to be monitored too.
  Monitor({"U0-00", "U0-01", "U0-24"}, kWnRectifier);
  StartPoll();
}

QString WNInputElec_Step2::CannotSwitchMsg() { return LanText(kTextWnPowerOn + 5); }

void WNInputElec_Step2::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  // While U0-24 is 0 the first field shows U0-00. Any other value puts U0-24 itself in that field,
  // under the same label.
  const bool state = M().ReadValue(QStringLiteral("U0-24"), kWnRectifier) != 0;
  ShowCode(kEdit1, state ? QStringLiteral("U0-24") : QStringLiteral("U0-00"), kWnRectifier);
  ShowCode(kEdit2, QStringLiteral("U0-01"), kWnRectifier);
}

// ---- step 3: the no-load test -------------------------------------------------------------------

WNVoidTest_Step3::WNVoidTest_Step3(CWNModules* modules) : CWNPage(modules) {
  setObjectName(QStringLiteral("WNVoidTest_Step3"));
}

WNVoidTest_Step3::~WNVoidTest_Step3() { m_Timers.KillTimer(kPollTimer); }

void WNVoidTest_Step3::CreateControls() {
  // The buttons are made with a provisional place and no caption. The next lines position them,
  // and InitControls() sets their texts.
  for (int id : {kWriteA0, kRun, kStop}) AddButton(id, QRect(0, 0, 100, 30), QString())->SetBlueStyle();
  GetDlgItem(this, kWriteA0)->setGeometry(290, 194, 60, 24);
  GetDlgItem(this, kRun)->setGeometry(50, 389, 100, 30);
  GetDlgItem(this, kStop)->setGeometry(250, 389, 100, 30);
  AddStatic(0x3100, QRect(20, 40, 200, 16), QString(), 13);
  AddStatic(0x3101, QRect(50, 76, 500, 16), QString(), 13);
  AddStatic(0x3102, QRect(50, 128, 500, 32), QString(), 13);
  // The labels leave room for "Voltage reference (%):" in either language.
  AddStatic(0x3103, QRect(50, 196, 150, 16), QString(), 13);
  AddStatic(0x3104, QRect(50, 227, 150, 16), QString(), 13);
  AddStatic(0x3105, QRect(50, 258, 150, 16), QString(), 13);
  AddEdit(kA0Edit, QRect(205, 194, 80, 24));
  AddEdit(kU0Edit, QRect(205, 227, 80, 24))->setEnabled(false);
  AddEdit(kU1Edit, QRect(205, 258, 80, 24))->setEnabled(false);
}

void WNVoidTest_Step3::InitControls() {
  const struct {
    int id;
    int text;
  } buttons[] = {{kWriteA0, kTextWnWrite}, {kRun, kTextWnVoidRun}, {kStop, kTextWnStop}};
  for (const auto& b : buttons)
    if (auto* w = dynamic_cast<CZelkButton*>(GetDlgItem(this, b.id))) w->setText(LanText(b.text));
  SetText(0x3100, LanText(kTextWnVoidTest) + QStringLiteral(":"));
  SetText(0x3101, QStringLiteral("1) ") + LanText(kTextWnVoidTest + 1));
  SetText(0x3102, QStringLiteral("2) ") + LanText(kTextWnVoidTest + 2));
  // Gives the three labels 0x3103 to 0x3105 the plain texts 629 to 631. The lines below replace
  // them with versions that carry a unit, and 0x3103 keeps the plain one when A0-00 isn't found or
  // has no unit.
  for (int i = 3; i < 6; ++i) SetText(0x3100 + i, LanText(kTextWnVoidTest + i) + QStringLiteral(":"));
  // The state and the bus voltage with their units beside them.
  SetText(0x3104, LabelWithUnit(LanText(kTextWnVoidTest + 4), QStringLiteral("U0-00"), kWnRectifier));
  SetText(0x3105, LabelWithUnit(LanText(kTextWnVoidTest + 5), QStringLiteral("U0-01"), kWnRectifier));
  // The reference is a share of the rectifier's rating: its unit beside it.
  if (const CFunCode* a0 = M().Find(kWnRectifier, QStringLiteral("A0-00")); a0 && !a0->unit.isEmpty())
    SetText(0x3103, QStringLiteral("%1 (%2):").arg(LanText(kTextWnVoidTest + 3), a0->unit));
  // The reference is filled in once and left out of OnTimer(), so a tick doesn't overwrite what
  // the user is typing.
  ShowCode(kA0Edit, QStringLiteral("A0-00"), kWnRectifier);
  ShowCode(kU0Edit, QStringLiteral("U0-00"), kWnRectifier);
  ShowCode(kU1Edit, QStringLiteral("U0-01"), kWnRectifier);
  Monitor({"U0-00", "U0-01"}, kWnRectifier);
  StartPoll();
}

void WNVoidTest_Step3::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  ShowCode(kU0Edit, QStringLiteral("U0-00"), kWnRectifier);
  ShowCode(kU1Edit, QStringLiteral("U0-01"), kWnRectifier);
}

int WNVoidTest_Step3::CanSwitch() {
  // The message names the state the rectifier reports and the one expected.
  if (const unsigned state = M().ReadValue(QStringLiteral("U0-00"), kWnRectifier); state < kRectifierRunning) {
    QString expected = QString::number(kRectifierRunning);
    if (const CFunCode* code = M().Find(kWnRectifier, QStringLiteral("U0-00"))) {
      CFunCode threshold = *code;  // the threshold as the state is shown
      // Set on a copy, because on the catalog's own code it would replace the state read from the
      // rectifier. If the code isn't found, the message shows the bare number 10088.
      threshold.SetCurValue(kRectifierRunning);
      expected = threshold.GetFCodeShowValue(1);
    }
    const QString text =
        LanText(kTextWnRectLow)
            .arg(M().ShowValue(QStringLiteral("U0-00"), kWnRectifier), LanText(kTextWnVoidTest + 4), expected);
    CMessageBoxService::Instance()->Show(this, text, QString(), MB_OK | MB_ICONWARNING, kTextWnRectLow);
  }
  return 1;
}

QString WNVoidTest_Step3::CannotSwitchMsg() { return LanText(kTextWnVoidMsg); }

// Run is enabled again however the run ended. The box appears just for a lost link.
void WNVoidTest_Step3::OnRunEnded(bool linkLost) {
  EnableControl(kRun, true);
  if (linkLost) Box(this, kTextWnLinkLost);
}

LRESULT WNVoidTest_Step3::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    if (!CheckOnline()) return 0;
    if (wParam == kWriteA0) {
      // A text that is no value of the code is named with the code's range,
      // and nothing goes to the drive.
      const CFunCode* a0 = M().Find(kWnRectifier, QStringLiteral("A0-00"));
      long long raw = 0;
      // Both limits are allowed. With one decimal and a maximum of 1000, "100.0" passes as raw
      // 1000 and "100.1" is refused as 1001. The parse must come first, since raw means nothing
      // until it succeeds. If A0-00 isn't in the catalog, the check is skipped and WriteText()
      // decides.
      if (a0 && (!a0->ParseShowText(Text(kA0Edit).trimmed(), &raw) || raw < a0->minimum || raw > a0->maximum)) {
        const QString text =
            LanText(kTextWnNoValue)
                .arg(LanText(kTextWnVoidTest + 3), Text(kA0Edit).trimmed(), a0->number, RangeText(*a0));
        CMessageBoxService::Instance()->Show(this, text, QString(), MB_OK | MB_ICONWARNING, kTextWnNoValue);
      } else if (M().WriteText(QStringLiteral("A0-00"), Text(kA0Edit), kWnRectifier) != 0) {
        ReportFailed(kTextWnNotWritten, {QStringLiteral("A0-00")});
      }
    } else if (wParam == kRun) {
      // The rectifier's run carries the DC bus into the motor steps: it is
      // ended by step 8's stop, the wizard's close or a link loss.
      if (M().Runs().Start(this, kWnRectifier, WNRunKind::Command, true) != 0) Box(this, kTextWnRectNotStarted);
      else EnableControl(kRun, false);
    } else if (wParam == kStop) {
      // After a refused stop the run button keeps its state, and the stop button can be pressed
      // again.
      if (M().Runs().Stop(this, kWnRectifier, WNRunKind::Command) != 0) Box(this, kTextWnRectNotStopped);
      else EnableControl(kRun, true);
    }
    return 0;
  }
  // The buttons of this page act on WM_ZELK_NOTIFY, so the button-up message is taken here and not
  // passed to the base class.
  if (msg == WM_ZELK_BUTTON_UP) return 0;
  return CWNPage::OnMessage(msg, wParam, lParam);
}

}  // namespace trialrun
