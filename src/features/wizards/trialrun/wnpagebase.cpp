// The WN pages' common base and the pages that show one module at a time.
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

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

// The ids do not follow the module order (module 1 is 2623, module 4 is 2622), so a button is
// found by this table, not by adding to a base id.
int ModuleButton(int module) {
  switch (module) {
    case 1: return kBtnHoist;
    case 2: return kBtnCrowd;
    case 3: return kBtnReturn;
    case 4: return kBtnRectifier;
    case 5: return kBtnAux;
    default: return 0;
  }
}

CWNPage::CWNPage(CWNModules* modules) : m_pModules(modules) {}

// Unmonitor calls the CWNModules object, so that object must still exist when a page with
// monitored codes is destroyed.
CWNPage::~CWNPage() {
  m_Timers.KillTimer(kPollTimer);
  Unmonitor();
}

QWidget* CWNPage::Item(int id) const {
  auto it = m_Items.find(id);
  // A QPointer turns null when its widget is deleted, so a stale entry falls through to a fresh
  // lookup. A control not found is not stored and is looked up again next time.
  if (it != m_Items.end() && it->second) return it->second;
  QWidget* w = GetDlgItem(this, id);
  if (w) m_Items[id] = w;
  return w;
}

QString CWNPage::Text(int id) const {
  QWidget* w = Item(id);
  if (auto* e = dynamic_cast<CZelkEdit*>(w)) return e->GetWindowText();
  return w ? w->property("text").toString() : QString();
}

void CWNPage::SetText(int id, const QString& text) {
  QWidget* w = Item(id);
  if (auto* e = dynamic_cast<CZelkEdit*>(w)) {
    // The polls set texts every tick: the line edit takes a changed text and
    // repaints itself when it is next drawn (SetWindowText paints at once).
    if (QLineEdit* line = e->lineEdit()) {
      // setText moves the cursor to the end and drops the selection, so an unchanged text is left
      // alone.
      if (line->text() != text) line->setText(text);
    } else {
      e->SetWindowText(text);
    }
  } else if (auto* s = dynamic_cast<CZelkStatic*>(w)) s->SetWindowText(text);
  else if (w) w->setProperty("text", text);
}

void CWNPage::ShowCode(int id, const QString& number, int module) { SetText(id, M().ShowValue(number, module)); }

QString CWNPage::LabelWithUnit(const QString& text, const QString& number, int module) const {
  const CFunCode* code = M().Find(module, number);
  if (!code || code->unit.trimmed().isEmpty()) return text;
  QString name = text.trimmed();
  // The colon (ASCII or full width) goes after the unit.
  if (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A))) name.chop(1);
  // "Bus voltage:" with unit "V" loses its colon above and becomes "Bus voltage (V):". A text that
  // came without a colon gets one too.
  return QStringLiteral("%1 (%2):").arg(name.trimmed(), code->unit.trimmed());
}

QString CWNPage::ModuleLabel(int module) const {
  const QString name = M().Name(module).trimmed();
  if (!name.isEmpty()) return name;
  // The role texts are numbered in module order: module 3 takes kTextWnModuleButton + 2. A module
  // outside 1 to kWnRectifier shows as its bare number.
  return module >= 1 && module <= kWnRectifier ? LanText(kTextWnModuleButton + module - 1) : QString::number(module);
}

bool CWNPage::CheckOnline() {
  if (M().Connected()) return true;
  CMessageBoxService::Instance()->Show(this, LanText(kTextOffline), QString(), MB_OK | MB_ICONWARNING, kTextOffline);
  return false;
}

void CWNPage::ReportFailed(int textNumber, const QStringList& codes) {
  if (codes.isEmpty()) return;
  CMessageBoxService::Instance()->Show(this, LanText(textNumber) + JoinCodes(codes), QString(), MB_OK | MB_ICONWARNING,
                                       textNumber);
}

QRadioButton* CWNPage::Radio(int id) const { return dynamic_cast<QRadioButton*>(GetDlgItem(this, id)); }

QRadioButton* CWNPage::AddRadio(int id, const QRect& r, const QString& text) {
  auto* radio = new QRadioButton(text, this);
  radio->setAutoExclusive(false);  // each radio is its own group; the page clears the partner
  SetDlgCtrlID(radio, id);
  // No wider than its indicator and text: a click beside them is no choice.
  radio->setGeometry(QRect(r.topLeft(), QSize(std::min(r.width(), radio->sizeHint().width()), r.height())));
  radio->show();
  return radio;
}

void CWNPage::AddRadioPair(int first, const QRect& firstRect, const QString& firstText, int second,
                           const QRect& secondRect, const QString& secondText) {
  // With auto-exclusion off, a click on a checked radio would clear it; CheckRadio checks it
  // again, so one of the pair stays chosen. setChecked does not emit clicked, so the handler does
  // not call itself.
  connect(AddRadio(first, firstRect, firstText), &QRadioButton::clicked, this,
          [this, first, second] { CheckRadio(first, second); });
  connect(AddRadio(second, secondRect, secondText), &QRadioButton::clicked, this,
          [this, first, second] { CheckRadio(second, first); });
}

void CWNPage::CheckRadio(int on, int off) {
  Radio(on)->setChecked(true);
  Radio(off)->setChecked(false);
}

void CWNPage::Monitor(std::initializer_list<const char*> numbers, int module) {
  for (const char* n : numbers) {
    const QString number = QLatin1String(n);
    // A code this module does not have is skipped and not recorded, so Unmonitor never touches it.
    if (!M().Find(module, number)) continue;
    M().SetMonitorState(number, 1, module);
    M().AddMonitor(number, module);
    m_Monitored.emplace_back(number, module);
  }
}

void CWNPage::Unmonitor() {
  for (const auto& [number, module] : m_Monitored) M().SetMonitorState(number, 0, module);
  // The emptied list makes a second call harmless, as when a page has already unmonitored before
  // the destructor runs.
  m_Monitored.clear();
}

void CWNPage::StartPoll() { m_Timers.SetTimer(kPollTimer, static_cast<UINT>(M().pollMs)); }

QStringList CWNPage::WriteTexts(const std::vector<std::pair<int, const char*>>& rows, int module) {
  QStringList failed;
  for (const auto& [id, number] : rows) {
    // A failed code does not stop the rest; any result other than 0 counts as a failure.
    if (M().WriteText(QLatin1String(number), Text(id), module) != 0) failed << QLatin1String(number);
  }
  return failed;
}

// ---- one module at a time ---------------------------------------------------------------

void CWNModulePages::BuildModuleButtons() {
  // Wide enough for the project's module names ("WN-M_4_Rectifier").
  for (int m = 1; m <= 4; ++m)
    AddButton(ModuleButton(m), QRect(50 + (m - 1) * kModuleButtonStep, 150, kModuleButtonWidth, 26), ModuleLabel(m))
        ->SetBlueStyle();
  // AdjustLayout takes the sub-pages' rectangle from this frame. The last button ends at 50 + 3 *
  // 148 + 140 = 634, inside the frame's right edge at 780.
  AddStatic(kModuleFrame, QRect(20, 180, 760, 300), QString());
}

// Call this once per page: the order of the list gives the module (index 0 is module 1), and
// ShowModule does nothing unless there are exactly four sub-pages.
void CWNModulePages::CreateSubs(int subTemplate, const std::function<CWNPage*(int module)>& make) {
  for (int m = 1; m <= 4; ++m) {
    CWNPage* sub = make(m);
    sub->CreatePage(subTemplate, this);
    m_Subs.push_back(sub);
  }
}

CWNPage* CWNModulePages::SubPage(int module) const {
  return module >= 1 && module <= static_cast<int>(m_Subs.size()) ? m_Subs[static_cast<size_t>(module - 1)] : nullptr;
}

void CWNModulePages::InitControls() {
  // The sub-pages get their place before module 1 is shown; CreateSubs must have run by then.
  AdjustLayout();
  ShowModule(1);
}

int CWNModulePages::WriteModules(const std::function<QStringList(int module)>& write,
                                 const std::function<bool(int module)>& yes, int question) {
  QStringList failed;
  int answer = 1;
  for (int m = 1; m <= 4; ++m) {
    // The module goes before the code, so a failed code of module 2 is listed as "2:" and its
    // number. Failures alone do not change the answer.
    for (const QString& n : write(m)) failed << QStringLiteral("%1:%2").arg(m).arg(n);
    if (yes(m)) continue;
    const QString text = LanText(kTextWnModuleQuestion + m) + LanText(question);
    // Any result other than IDYES counts as a No. The later modules are then not written, but the
    // failures so far are still reported.
    if (CMessageBoxService::Instance()->Show(this, text, QString(), MB_YESNO | MB_ICONQUESTION,
                                             kTextWnModuleQuestion + m) != IDYES) {
      answer = 0;
      break;
    }
  }
  ReportFailed(kTextWnNotWritten, failed);
  return answer;
}

void CWNModulePages::ShowModule(int module) {
  if (m_Subs.size() != 4) return;
  for (CWNPage* p : m_Subs) p->hide();
  for (int m = 1; m <= 4; ++m) EnableControl(ModuleButton(m), true);
  // A number outside 1 to 4 leaves all sub-pages hidden, all four buttons enabled and m_nShown
  // unchanged.
  if (module < 1 || module > 4) return;
  EnableControl(ModuleButton(module), false);
  m_Subs[static_cast<size_t>(module - 1)]->show();
  m_nShown = module;
}

void CWNModulePages::AdjustLayout() {
  CFastDebugPageBase::AdjustLayout();
  QWidget* frame = GetDlgItem(this, kModuleFrame);
  if (!frame) return;
  // Frame and sub-pages are children of this page, so the frame's geometry fits them without
  // conversion.
  for (CWNPage* p : m_Subs) p->setGeometry(frame->geometry());
}

LRESULT CWNModulePages::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_BUTTON_UP) {
    for (int m = 1; m <= 4; ++m)
      if (static_cast<int>(wParam) == ModuleButton(m)) ShowModule(m);
    // Button messages end here even when no module button matches, so a derived page must handle
    // its own buttons before calling this.
    return 0;
  }
  return CWNPage::OnMessage(msg, wParam, lParam);
}

}  // namespace trialrun
