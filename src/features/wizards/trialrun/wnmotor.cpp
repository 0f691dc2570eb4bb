// The WN wizard's motor pages: the V/F run, the motor parameter
// identification, the FVC run and the step page that hosts one of each.
#include <QRadioButton>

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

constexpr unsigned kTuning = 5;  // "30-00" while the identification runs

// The text number both selects the words and is passed to the message service as its last
// argument.
void Box(QWidget* owner, int text, UINT type = MB_OK | MB_ICONWARNING) {
  CMessageBoxService::Instance()->Show(owner, LanText(text), QString(), type, text);
}

// A row's label (room for "Oscillation suppression gain:"), then its edit
// or its two radio buttons.
constexpr int kLabelWidth = 175;
// Works out at 200, the same x as the edits of a column that starts at 20. Two radios of 85 then
// end at 370, clear of the second column at 400.
constexpr int kRadioX = 20 + kLabelWidth + 5;
constexpr int kRadioWidth = 85;

// Ties an edit's control id to its label text and its function code. The tables below drive
// building, showing and writing, so adding a row to one of them reaches all the steps that use it.
struct Row {
  int edit;
  int label;  // text number
  const char* code;
};

// The edits of the V/F page (the run writes them in this order).
constexpr Row kVfRows[] = {{2633, 55424, "F1-01"}, {2634, 55425, "F1-03"}, {2635, 55426, "F1-05"},
                           {2636, 55427, "F1-02"}, {2638, 55428, "F1-04"}, {2637, 55429, "F1-22"}};
// Kept apart from kVfRows because these stand in the second column and are written after the two
// radio values.
constexpr Row kVfTail[] = {{2640, 55430, "F1-45"}, {2420, 55431, "F0-08"}};
// Live values that the pages only show. Their edits are disabled and they are never passed to
// Writes.
constexpr Row kPolled[] = {{2025, 55432, "U0-00"}, {2026, 55433, "U0-22"}, {2434, 55434, "U0-04"}};
// Written to the drive before the identification starts and shown again by the poll when no run is
// active.
constexpr Row kIdRows[] = {{2400, 55435, "F1-08"},
                           {2401, 55436, "F1-09"},
                           {2403, 55437, "F1-10"},
                           {2404, 55438, "F1-11"},
                           {2406, 55439, "F1-12"}};
constexpr Row kFvcRows[] = {
    {2024, 55440, "F0-17"}, {2422, 55441, "F0-18"}, {2420, 55431, "F0-08"}, {2421, 55439, "F1-12"}};

// Builds label + edit rows in a column; the next free y.
template <size_t N>
int AddRows(CWNPage* page, const Row (&rows)[N], int x, int y, int idBase) {
  // Rows are 30 apart, so six rows from y 56 return 236, where the caller can put its next row.
  // The labels take consecutive ids from idBase, and the ranges of one page must not overlap.
  for (size_t i = 0; i < N; ++i, y += 30) {
    page->AddStatic(idBase + static_cast<int>(i), QRect(x, y + 2, kLabelWidth, 22), LanText(rows[i].label));
    page->AddEdit(rows[i].edit, QRect(x + kLabelWidth + 5, y, 100, 24));
  }
  return y;
}

// The rows' labels with their codes' units beside them.
template <size_t N>
void ShowRowUnits(CWNPage* page, const Row (&rows)[N], int idBase, int module) {
  // idBase and rows must be the same as in the AddRows call that built the labels, since the ids
  // are counted up again here.
  for (size_t i = 0; i < N; ++i)
    page->SetText(idBase + static_cast<int>(i),
                  page->LabelWithUnit(LanText(rows[i].label), QLatin1String(rows[i].code), module));
}

// Turns a table into the edit and code pairs that WriteTexts takes, in table order, which is the
// order of writing.
template <size_t N>
std::vector<std::pair<int, const char*>> Writes(const Row (&rows)[N]) {
  std::vector<std::pair<int, const char*>> w;
  for (const Row& r : rows) w.emplace_back(r.edit, r.code);
  return w;
}

void ShowPolled(CWNPage* page, int module) {
  for (const Row& r : kPolled) page->ShowCode(r.edit, QLatin1String(r.code), module);
}

void AddRunButtons(CWNPage* page, int run, int stop, const QString& runText) {
  page->AddButton(run, QRect(520, 300, 100, 30), runText)->SetBlueStyle();
  page->AddButton(stop, QRect(640, 300, 100, 30), LanText(kTextWnStop))->SetBlueStyle();
}

}  // namespace

// ---- the run and stop buttons of a motor page ------------------------------------------------

CWNRunPage::CWNRunPage(CWNModules* modules, int module) : CWNPage(modules), m_nModule(module) {}

// The monitors go off with the page (Unmonitor in the base).
CWNRunPage::~CWNRunPage() { m_Timers.KillTimer(kPollTimer); }

// Takes the codes that could not be written. If there are some, they are reported and no start is
// sent, so the motor does not run on a partly written set. The values that did get through are not
// taken back.
void CWNRunPage::StartRun(const QStringList& failed, int notStarted) {
  if (!failed.isEmpty()) {
    ReportFailed(kTextWnRunRefused, failed);
    return;
  }
  // When the start fails, m_bRunning stays false and the run button stays enabled, so the user can
  // try again.
  if (M().Runs().Start(this, m_nModule, WNRunKind::Command) != 0) {
    Box(this, notStarted);
    return;
  }
  // Run stays disabled until StopRun succeeds or OnRunEnded reports the end of the run.
  EnableControl(kRun, false);
  m_bRunning = true;
}

// On a failed stop the page still counts as running: m_bRunning and the run button keep their
// state, and Stop can be pressed again.
void CWNRunPage::StopRun(int notStopped) {
  if (M().Runs().Stop(this, m_nModule, WNRunKind::Command) != 0) {
    Box(this, notStopped);
    return;
  }
  EnableControl(kRun, true);
  m_bRunning = false;
}

// Called by way of the register's onEnded callback when a run of this page ends without StopRun.
// The page only catches up with that here, and the user is told just when the link was lost.
void CWNRunPage::OnRunEnded(bool linkLost) {
  EnableControl(kRun, true);
  m_bRunning = false;
  if (linkLost) Box(this, kTextWnLinkLost);
}

// Button releases end here whatever their id. Run and Stop are supplied by the derived pages,
// which use StartRun and StopRun for the shared part.
LRESULT CWNRunPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_BUTTON_UP) {
    if (wParam == kRun) Run();
    else if (wParam == kStop) Stop();
    return 0;
  }
  return CWNPage::OnMessage(msg, wParam, lParam);
}

// ---- V/F run -----------------------------------------------------------------------------

CWNVFRunDlg::CWNVFRunDlg(CWNModules* modules, int module) : CWNRunPage(modules, module) {
  setObjectName(QStringLiteral("CWNVFRunDlg%1").arg(module));
}

// The first column ends its six rows at 236, so the radio rows stand at 236 and 266. In the second
// column the two tail rows take 56 and 86, and the polled rows follow from 126.
void CWNVFRunDlg::BuildTemplate(int) {
  AddStatic(0x3500, QRect(20, 8, 720, 40), LanText(55442));
  int y = AddRows(this, kVfRows, 20, 56, 0x3510);
  AddStatic(0x3520, QRect(20, y + 2, kLabelWidth, 22), LanText(55443));
  AddRadioPair(kPositive, QRect(kRadioX, y, kRadioWidth, 22), LanText(55444), kNegative,
               QRect(kRadioX + kRadioWidth, y, kRadioWidth, 22), LanText(55445));
  y += 30;
  AddStatic(0x3521, QRect(20, y + 2, kLabelWidth, 22), LanText(55446));
  AddRadioPair(kSuppressOn, QRect(kRadioX, y, kRadioWidth, 22), LanText(55447), kSuppressOff,
               QRect(kRadioX + kRadioWidth, y, kRadioWidth, 22), LanText(55448));
  AddRows(this, kVfTail, 400, 56, 0x3530);
  AddRows(this, kPolled, 400, 126, 0x3540);
  AddRunButtons(this, kRun, kStop, LanText(kTextWnRun));
}

void CWNVFRunDlg::CreateControls() {
  for (const Row& r : kPolled) EnableControl(r.edit, false);
}

// The units are set first, then the fields are filled once so that they are not blank before the
// first tick. The three monitored codes are those of kPolled, and the two lists must be kept in
// step.
void CWNVFRunDlg::InitControls() {
  ShowRowUnits(this, kVfRows, 0x3510, m_nModule);
  ShowRowUnits(this, kVfTail, 0x3530, m_nModule);
  ShowRowUnits(this, kPolled, 0x3540, m_nModule);
  for (const Row& r : kVfRows) ShowCode(r.edit, QLatin1String(r.code), m_nModule);
  CheckRadio(kPositive, kNegative);
  CheckRadio(kSuppressOff, kSuppressOn);
  for (const Row& r : kVfTail) ShowCode(r.edit, QLatin1String(r.code), m_nModule);
  ShowPolled(this, m_nModule);
  Monitor({"U0-00", "U0-22", "U0-04"}, m_nModule);
  StartPoll();
}

// Refreshes only the polled fields. The editable ones are left alone, so a value being typed is
// not overwritten before Run writes it.
void CWNVFRunDlg::OnTimer(UINT_PTR id) {
  if (id == kPollTimer) ShowPolled(this, m_nModule);
}

// Does nothing offline or during a run. Otherwise it writes the first rows, the two radio values
// and the tail, in that order, and hands all failures to StartRun.
void CWNVFRunDlg::Run() {
  if (!CheckOnline() || m_bRunning) return;
  // A failure here does not end the writing. The later codes are still tried, so the user sees
  // every refused code in one message.
  QStringList failed = WriteTexts(Writes(kVfRows), m_nModule);
  // Encoder phase: "正" 0, "反" 1. Oscillation suppression: "开" 1, "关" 0
  // (the code's value is whether the suppression is on).
  if (M().WriteValue(QStringLiteral("F1-25"), Radio(kPositive)->isChecked() ? 0 : 1, m_nModule) != 0)
    failed << QStringLiteral("F1-25");
  // The opposite sense to F1-25 above: there the first radio writes 0, here the "on" radio writes
  // 1.
  if (M().WriteValue(QStringLiteral("F1-44"), Radio(kSuppressOn)->isChecked() ? 1 : 0, m_nModule) != 0)
    failed << QStringLiteral("F1-44");
  failed << WriteTexts(Writes(kVfTail), m_nModule);
  // The motor runs only with the values the page shows.
  StartRun(failed, kTextWnRunFailed);
}

void CWNVFRunDlg::Stop() {
  // Acts whenever a start was attempted, also one whose reply failed.
  if (!m_bRunning && !M().Runs().Started(this)) return;
  StopRun(kTextWnStopRunFailed);
}

// ---- motor parameter identification --------------------------------------------------------

CWNParamDlg::CWNParamDlg(CWNModules* modules) : CWNRunPage(modules, 1) { setObjectName(QStringLiteral("CWNParamDlg")); }

// Five rows from y 56 return 206, and the state field goes there. It is built apart from the rows
// since it is shown but never written.
void CWNParamDlg::BuildTemplate(int) {
  AddStatic(0x3500, QRect(20, 8, 720, 40), LanText(55449));
  const int y = AddRows(this, kIdRows, 20, 56, 0x3510);
  AddStatic(0x3520, QRect(20, y + 2, kLabelWidth, 22), LanText(55450));
  AddEdit(kState, QRect(20 + kLabelWidth + 5, y, 100, 24));
  AddRunButtons(this, kStart, kStop, LanText(55451));
}

void CWNParamDlg::CreateControls() { EnableControl(kState, false); }

void CWNParamDlg::InitControls() {
  ShowRowUnits(this, kIdRows, 0x3510, 1);
  for (const Row& r : kIdRows) ShowCode(r.edit, QLatin1String(r.code), 1);
  ShowCode(kState, QStringLiteral("30-00"), 1);
  Monitor({"30-00"}, 1);
  StartPoll();
}

void CWNParamDlg::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  ShowCode(kState, QStringLiteral("30-00"), 1);
  // The identified values appear once the drive has set them.
  if (!m_bRunning)
    for (const Row& r : kIdRows) ShowCode(r.edit, QLatin1String(r.code), 1);
}

// The rows are written before StartRun is entered, as its argument, so the identification starts
// only after all five values were accepted.
void CWNParamDlg::Run() {
  if (!CheckOnline() || m_bRunning) return;
  StartRun(WriteTexts(Writes(kIdRows), 1), kTextWnTuningNotStarted);
}

void CWNParamDlg::Stop() {
  if (!CheckOnline()) return;
  // Without a run or an attempted start of this page there is nothing to stop. An attempted start
  // counts even if its reply failed.
  if (!m_bRunning && !M().Runs().Started(this)) return;
  StopRun(kTextWnTuningNotStopped);
}

// Goes by the state read from module 1, not by m_bRunning. Any value other than 5 gives 1 at once;
// at 5 the user is asked, and only Yes gives 1.
int CWNParamDlg::CanSwitch() {
  if (M().ReadValue(QStringLiteral("30-00"), 1) != kTuning) return 1;
  return CMessageBoxService::Instance()->Show(this, LanText(kTextWnTuningQuestion), QString(),
                                              MB_YESNO | MB_ICONQUESTION, kTextWnTuningQuestion) == IDYES
             ? 1
             : 0;
}

QString CWNParamDlg::CannotSwitchMsg() { return LanText(kTextWnTuningMsg); }

// ---- FVC run -------------------------------------------------------------------------------

CWNFVCDlg::CWNFVCDlg(CWNModules* modules, int module) : CWNRunPage(modules, module) {
  setObjectName(QStringLiteral("CWNFVCDlg%1").arg(module));
}

void CWNFVCDlg::BuildTemplate(int) {
  AddStatic(0x3500, QRect(20, 8, 720, 40), LanText(55452));
  AddRows(this, kFvcRows, 20, 56, 0x3510);
  AddRows(this, kPolled, 400, 56, 0x3540);
  AddRunButtons(this, kRun, kStop, LanText(kTextWnRun));
}

void CWNFVCDlg::CreateControls() {
  for (const Row& r : kPolled) EnableControl(r.edit, false);
}

// Labels, fields, monitor and poll are set up as on the V/F page, with this page's own rows.
void CWNFVCDlg::InitControls() {
  ShowRowUnits(this, kFvcRows, 0x3510, m_nModule);
  ShowRowUnits(this, kPolled, 0x3540, m_nModule);
  for (const Row& r : kFvcRows) ShowCode(r.edit, QLatin1String(r.code), m_nModule);
  ShowPolled(this, m_nModule);
  Monitor({"U0-00", "U0-22", "U0-04"}, m_nModule);
  StartPoll();
}

void CWNFVCDlg::OnTimer(UINT_PTR id) {
  if (id == kPollTimer) ShowPolled(this, m_nModule);
}

// All editable values of this page are in one table, so a single WriteTexts supplies the whole
// list of failures for StartRun.
void CWNFVCDlg::Run() {
  if (!CheckOnline()) return;
  StartRun(WriteTexts(Writes(kFvcRows), m_nModule), kTextWnFvcNotStarted);
}

void CWNFVCDlg::Stop() {
  if (!CheckOnline()) return;
  StopRun(kTextWnFvcNotStopped);
}

// ---- the motor step page -----------------------------------------------------------------------

CWNBasePage::CWNBasePage(CWNModules* modules) : CWNPage(modules) { setObjectName(QStringLiteral("CWNBasePage")); }

// Builds the three sub-pages in the order in which the user steps through them: V/F run,
// identification, FVC run. m_bCreated is set only if all three were made, and without it
// InitControls and AdjustLayout do nothing.
void CWNBasePage::CreateControls() {
  // The page says which module its runs start.
  AddStatic(kModuleName, QRect(20, 6, 500, 20), LanText(kTextWnModuleRuns).arg(ModuleLabel(kModule)), 13);
  auto* vf = new CWNVFRunDlg(m_pModules, kModule);
  auto* id = new CWNParamDlg(m_pModules);
  auto* fvc = new CWNFVCDlg(m_pModules, kModule);
  const bool made = vf->CreatePage(CWNVFRunDlg::kTemplate, this) && id->CreatePage(CWNParamDlg::kTemplate, this) &&
                    fvc->CreatePage(CWNFVCDlg::kTemplate, this);
  m_Pages = {vf, id, fvc};  // children of this page either way
  if (!made) return;
  m_nCurrent = 0;
  CreatePageButtons();
  if (m_pSkip) m_pSkip->hide();
  m_bCreated = true;
}

// Places the sub-pages before one is shown. Passing m_nCurrent to ShowSub means that no page is
// being left, so no run is stopped.
void CWNBasePage::InitControls() {
  if (!m_bCreated) return;
  AdjustLayout();
  ShowSub(m_nCurrent);
}

// Gives null for an index outside the list, so a caller has to test the result.
CWNPage* CWNBasePage::Sub(int i) const {
  return i >= 0 && i < static_cast<int>(m_Pages.size()) ? m_Pages[static_cast<size_t>(i)] : nullptr;
}

// Shows sub-page i and hides the others. An index outside the list changes nothing.
void CWNBasePage::ShowSub(int i) {
  if (i < 0 || i >= static_cast<int>(m_Pages.size())) return;
  // Leaving a sub-page stops what it started.
  if (i != m_nCurrent) M().Runs().StopWithin(m_Pages[static_cast<size_t>(m_nCurrent)], false);
  // Must come after StopWithin, which needs the old index to find the page being left.
  m_nCurrent = i;
  EnableControl(kPrevButton, true);
  EnableControl(kNextButton, true);
  for (CWNPage* p : m_Pages) p->hide();
  // Both buttons were enabled just above, and the ends now switch one off. With three pages, page
  // 0 has no previous, page 2 has no next, and page 1 keeps both.
  if (i == 0) EnableControl(kPrevButton, false);
  if (i == static_cast<int>(m_Pages.size()) - 1) EnableControl(kNextButton, false);
  m_Pages[static_cast<size_t>(i)]->show();
}

void CWNBasePage::AdjustLayout() {
  if (!m_bCreated) return;
  const QRect client = rect();
  // Leaves 30 at the top for the module name and 50 at the bottom for the buttons. A height of 600
  // gives an area from 30 to 549, since QRect's bottom is top + height - 1, and the + 1 below
  // starts the button row at 550.
  const QRect area(client.left(), client.top() + 30, client.width(), client.height() - 80);
  const QRect row(area.left(), area.bottom() + 1, area.width(), 50);
  if (m_pPrev) m_pPrev->setGeometry(row.left() + 200, row.top() + 10, 80, 30);
  if (m_pNext) m_pNext->setGeometry(row.left() + 300, row.top() + 10, 80, 30);
  if (m_pSkip) m_pSkip->setGeometry(row.left() + 400, row.top() + 10, 80, 30);
  for (CWNPage* p : m_Pages) p->setGeometry(area);
}

LRESULT CWNBasePage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    const int n = static_cast<int>(m_Pages.size());
    int i = m_nCurrent;
    // A step past either end keeps i as it is. Previous on page 0 fails the first two tests,
    // passes the third and shows page 0 again without stopping its run. Other ids leave at the
    // third test.
    if (wParam == kPrevButton && n > 1 && i > 0) --i;
    else if (wParam == kNextButton && n > 1 && i < n - 1) ++i;
    else if (wParam != kPrevButton && wParam != kNextButton) return 0;
    ShowSub(i);
    return 0;
  }
  if (msg == WM_ZELK_BUTTON_UP) return 0;
  return CWNPage::OnMessage(msg, wParam, lParam);
}

}  // namespace trialrun
