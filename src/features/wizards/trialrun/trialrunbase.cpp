/*
 * Runs a wizard as a step bar beside the page of the current step, building a page the first time
 * its step is opened. OnInitDialog creates the bar, fills and sizes its steps, then opens the
 * current one. Button clicks reach GoToStep through OnMessage and OnBtnClickEvent, once the open
 * page agrees to be left; WM_FASTDEBUG_OPER changes or opens steps directly. Both paths work on
 * the bar's m_nCurStep and m_Steps, so the bar must exist first.
 */
#include "trialrun/trialrunbase.h"

#include <QKeyEvent>
#include <QPainter>

#include "fastdebugbutton.h"
#include "fastdebugpage.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {
constexpr int kStepsOfTheBaseList = 10;
// The page-description files named as the base list's tool tips.
constexpr const char* kBaseToolTips[kStepsOfTheBaseList] = {
    "Function_20101.xml", "Function_20102.xml", "Function_20103.xml", "Function_30102.xml", "Function_20105.xml",
    "Function_20106.xml", "Function_30101.xml", "Function_20106.xml", "Function_30101.xml", "Function_20106.xml"};
constexpr const char* kBaseToolTipFolder = "device\\Elehydraulic_ProductLine\\FunctionPage\\";
}  // namespace

CTrialRunBase::CTrialRunBase(QWidget* parent) : CDialog(parent) {
  // Qt::Widget drops the dialog's own window type, so the frame sits inside its parent instead of
  // opening as a separate window.
  setWindowFlags(Qt::Widget);
  setObjectName(QStringLiteral("trialRunFrame"));
}

CTrialRunBase::CTrialRunBase(const QString& device, QWidget* parent) : CTrialRunBase(parent) { m_strDevice = device; }

CTrialRunBase::~CTrialRunBase() { FreeControls(); }

// The order matters: InitControls does nothing without the bar, and AdjustLayout needs the bar
// rectangle that InitControls may have widened.
BOOL CTrialRunBase::OnInitDialog() {
  CDialog::OnInitDialog();
  CreateControls();
  InitControls();
  AdjustLayout();
  return TRUE;
}

void CTrialRunBase::CreateControls() {
  if (m_pStepBar) return;
  m_pStepBar = new CFastDebugButton(this);
  m_pStepBar->Create();
  m_pStepBar->show();
}

// The step list comes first because the buttons are made from it and their captions decide the
// width. The first page is built after the shift, since CreateStepPage places it at m_rcPage.
void CTrialRunBase::InitControls() {
  if (!m_pStepBar) return;
  InitFastDebugInfo();
  m_pStepBar->CreateStepButtons();
  m_pStepBar->StyleStepButtons();
  // A caption wider than the step buttons widens the bar; the pages move right.
  if (const int extra = m_pStepBar->FitButtonsToCaptions(); extra > 0) {
    m_rcStepBar.setWidth(m_rcStepBar.width() + extra);
    m_rcPage.translate(extra, 0);
    m_rcNext.translate(extra, 0);
    m_rcSkip.translate(extra, 0);
    // Next and Skip may not exist yet; CreateButtonSwitch then places them at the rectangles
    // already moved here.
    if (m_pNext) m_pNext->setGeometry(m_rcNext);
    if (m_pSkip) m_pSkip->setGeometry(m_rcSkip);
  }
  m_pStepBar->LayoutSteps();
  CreateFastDebugWnd(static_cast<unsigned>(m_pStepBar->m_nCurStep));
  m_pStepBar->ShowStepPage(m_pStepBar->m_nCurStep);
}

void CTrialRunBase::AdjustLayout() {
  if (m_pStepBar) m_pStepBar->setGeometry(m_rcStepBar);
}

// The pointers are nulled so that a WM_CLOSE followed by the destructor deletes nothing twice.
void CTrialRunBase::FreeControls() {
  delete m_pStepBar;  // its steps' buttons and pages with it
  m_pStepBar = nullptr;
  FreeButtonSwitch();
}

// Clearing first keeps a second call from doubling the list. Each caption joins the first text
// with the step's own: k = 2 gives text 636, "--", text 638, and the tool tip ending in
// Function_20103.xml.
void CTrialRunBase::InitFastDebugInfo() {
  if (!m_pStepBar) return;
  m_pStepBar->ClearSteps();
  const QString first = LanText(trialrun::kTextBaseStepFirst);
  for (int k = 0; k < kStepsOfTheBaseList; ++k) {
    m_pStepBar->AddStep(first + QStringLiteral("--") + LanText(trialrun::kTextBaseStepFirst + k),
                        QString::fromLatin1(kBaseToolTipFolder) + kBaseToolTips[k], 1);
  }
}

// Calls make only while the step has no page, so a page keeps its state when the user returns to
// it. A null result leaves the slot empty and the next visit tries again. The entry is used after
// make returns, so make must not rebuild the step list.
void CTrialRunBase::CreateStepPage(unsigned step, const std::function<QWidget*()>& make) {
  tagFastDebugInfo* s = Step(static_cast<int>(step));
  if (!s || s->pPage) return;
  QWidget* page = make();
  if (!page) return;
  if (auto* base = dynamic_cast<CFastDebugPageBase*>(page)) base->m_strTitle = s->strCaption;
  page->setGeometry(m_rcPage);
  s->pPage = page;
}

void CTrialRunBase::CreateFastDebugWnd(unsigned step) {
  CreateStepPage(step, [this] {
    auto* page = new CFastDebugPageBase();
    page->m_strDevice = m_strDevice;
    page->CreatePage(kTemplate, this);
    return page;
  });
}

// With ten steps, 0 to 9 give an entry, while -1 and 10 give null. The pointer leads into the
// bar's list, so don't keep it across a change of that list.
tagFastDebugInfo* CTrialRunBase::Step(int step) const {
  if (!m_pStepBar || step < 0 || step >= static_cast<int>(m_pStepBar->m_Steps.size())) return nullptr;
  return &m_pStepBar->m_Steps[static_cast<std::size_t>(step)];
}

// The pointer was a QWidget* before it became void*, so callers must cast it back to exactly that
// type before any dynamic_cast.
void* CTrialRunBase::QueryFastDebugWnd() const {
  const tagFastDebugInfo* s = m_pStepBar ? Step(m_pStepBar->m_nCurStep) : nullptr;
  return s ? s->pPage : nullptr;
}

// Gives 0 when there is no page or it is not a CFastDebugPageBase, so a click cannot leave such a
// step.
int CTrialRunBase::StepCanSwitch() const {
  auto* page = dynamic_cast<CFastDebugPageBase*>(static_cast<QWidget*>(QueryFastDebugWnd()));
  return page ? page->CanSwitch() : 0;
}

QString CTrialRunBase::CannotSwitchMsg() const {
  auto* page = dynamic_cast<CFastDebugPageBase*>(static_cast<QWidget*>(QueryFastDebugWnd()));
  return page ? page->CannotSwitchMsg() : QString();
}

void CTrialRunBase::CreateButtonSwitch() {
  const auto make = [this](int id, const QRect& r, int text) {
    auto* b = new CZelkButton(this, id, LanText(text));
    b->setGeometry(r);
    b->show();
    b->SetBlueStyle();
    return b;
  };
  if (!m_pNext) m_pNext = make(kNextButton, m_rcNext, trialrun::kTextNextStep);
  if (!m_pSkip) m_pSkip = make(kSkipButton, m_rcSkip, trialrun::kTextSkipStep);
}

void CTrialRunBase::FreeButtonSwitch() {
  delete m_pNext;
  m_pNext = nullptr;
  delete m_pSkip;
  m_pSkip = nullptr;
}

int CTrialRunBase::CurrentStep() const { return m_pStepBar ? m_pStepBar->m_nCurStep : -1; }

int CTrialRunBase::StepCount() const { return m_pStepBar ? static_cast<int>(m_pStepBar->m_Steps.size()) : 0; }

QWidget* CTrialRunBase::StepPage(int step) const {
  const tagFastDebugInfo* s = Step(step);
  return s ? s->pPage : nullptr;
}

void CTrialRunBase::NotifyStepChanged() {
  if (stepChanged_) stepChanged_(CurrentStep());
}

// Needs an existing bar and a valid step; the caller checks both. The listener is told last, when
// the new page is already in place.
void CTrialRunBase::GoToStep(int step) {
  m_pStepBar->m_nCurStep = step;
  CreateFastDebugWnd(static_cast<unsigned>(step));
  m_pStepBar->ShowStepPage(step);
  m_pStepBar->LayoutSteps();
  NotifyStepChanged();
}

LRESULT CTrialRunBase::OnBtnClickEvent(UINT id, LONG) {
  if (!m_pStepBar) return 0;
  // An id one below the base becomes 4294967295, so the single size check below covers both ends
  // of the range.
  const unsigned step = id - static_cast<unsigned>(kStepButtonBase);  // ids below the base wrap and never match
  if (step < m_pStepBar->m_Steps.size() && static_cast<int>(step) != m_pStepBar->m_nCurStep && StepCanSwitch() != 0)
    GoToStep(static_cast<int>(step));
  return 0;
}

// Operations 14 and 15 set nShow to 0 and 1, 16 and 17 set nEnable to 0 and 1, and 18 opens the
// step's page. Unlike a click, none of them asks StepCanSwitch.
LRESULT CTrialRunBase::OnFastDebugOper(UINT op, LONG step) {
  if (m_pStepBar) {
    m_pStepBar->m_nCurStep = static_cast<int>(step);
    tagFastDebugInfo* s = Step(static_cast<int>(step));
    switch (op) {
      case 14:
      case 15:
      case 16:
      case 17:
        if (s) {
          if (op == 14 || op == 15) s->nShow = op == 15 ? 1 : 0;
          else s->nEnable = op == 17 ? 1 : 0;
        }
        m_pStepBar->LayoutSteps();
        break;
      case 18:
        CreateFastDebugWnd(static_cast<unsigned>(step));
        m_pStepBar->ShowStepPage(static_cast<int>(step));
        break;
      default: break;
    }
    NotifyStepChanged();
  }
  update();
  return 0;
}

LRESULT CTrialRunBase::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ZELK_NOTIFY: return OnBtnClickEvent(static_cast<UINT>(wParam), static_cast<LONG>(lParam));
    case WM_FASTDEBUG_OPER: return OnFastDebugOper(static_cast<UINT>(wParam), static_cast<LONG>(lParam));
    // Only the controls go; the frame object stays, and later clicks find no bar and return.
    case WM_CLOSE: FreeControls(); return 0;
    default: return CDialog::OnMessage(msg, wParam, lParam);
  }
}

void CTrialRunBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

void CTrialRunBase::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  AdjustLayout();
  update();
}

void CTrialRunBase::keyPressEvent(QKeyEvent* e) {
  // Returning leaves the event accepted, so these keys reach neither CDialog's handling nor the
  // parent widget.
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  CDialog::keyPressEvent(e);
}
