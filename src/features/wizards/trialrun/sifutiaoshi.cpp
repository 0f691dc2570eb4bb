/*
 * Runs a six-step wizard: it fills the step bar, makes the page for a step index on request and
 * turns button clicks into moves between steps. InitFastDebugInfo adds the steps whose records
 * later hold the page pointers. Steps 2 and 3 share one page, and the click handlers tell it which
 * function code to show. A click first asks the current page whether it may be left, then goes to
 * the base class, and only then to the handlers here.
 */
#include "trialrun/sifutiaoshi.h"

#include "fastdebugbutton.h"
#include "servopages.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

using namespace trialrun;

namespace {
// A further step needs a caption here and a case in CreateFastDebugWnd. A missing caption would
// not stop the build, as the array would be filled up with 0.
constexpr int kStepCount = 6;
constexpr int kStepCaptions[kStepCount] = {kTextServoStep1, kTextServoStep2, kTextServoStep3,
                                           kTextServoStep4, kTextServoStep5, kTextServoStep6};
constexpr int kSharedFirst = 1;  // steps 2 and 3 (indices 1 and 2) share one page
constexpr int kSharedSecond = 2;
const QRect kSkipPlace(40, 400, 120, 30);
// COLORREF holds blue in the high byte and red in the low one: 0xD4892E is red 2E, green 89, blue
// D4.
constexpr COLORREF kBlueFrom = 0xD4892E;
constexpr COLORREF kBlueTo = 0xC56B1F;
constexpr COLORREF kWhite = 0xFFFFFF;
}  // namespace

CSiFuTiaoShi::CSiFuTiaoShi(const QString& device, QWidget* parent) : CTrialRunBase(parent) {
  m_strDevice = device;
  m_rcStepBar = QRect(0, 0, 200, 400);
  setObjectName(QStringLiteral("CSiFuTiaoShi"));
}

CSiFuTiaoShi::~CSiFuTiaoShi() {
  m_pStep2And3 = nullptr;  // the step bar deletes it
}

void CSiFuTiaoShi::InitFastDebugInfo() {
  if (!m_pStepBar) return;
  // The next and skip buttons are used unchecked below, so they must exist once this call returns.
  CreateButtonSwitch();
  m_pNext->hide();
  m_pSkip->setGeometry(kSkipPlace);
  m_pSkip->SetShape(6);
  m_pSkip->m_nBrushMode = 4;
  m_pSkip->m_clrGradientFrom = kBlueFrom;
  m_pSkip->m_clrGradientTo = kBlueTo;
  m_pSkip->m_clrRegular = m_pSkip->m_clrHover = kWhite;
  for (COLORREF& c : m_pSkip->m_skin.m_clrText) c = kWhite;
  m_pSkip->update();
  // Without clearing, a second call would add the steps again.
  m_pStepBar->ClearSteps();
  m_pStepBar->m_nButtonHeight = kStepButtonHeight;
  for (int caption : kStepCaptions) m_pStepBar->AddStep(LanText(caption), QString(), 1);
}

void CSiFuTiaoShi::CreateFastDebugWnd(unsigned step) {
  // The device name is set before CreatePage so that it is in place while the page builds its
  // controls.
  const auto make = [this](CFastDebugPageBase* page, int templateId) -> QWidget* {
    page->m_strDevice = m_strDevice;
    page->CreatePage(templateId, this);
    return page;
  };
  switch (step) {
    case 0: CreateStepPage(step, [&] { return make(new CSiFuTiaoShiStep_1, CSiFuTiaoShiStep_1::kTemplate); }); break;
    case kSharedFirst:
    case kSharedSecond:
      // Made by whichever of the two steps comes first. The pointer is set inside the callback, so
      // it is checked again below in case the callback did not run.
      if (!m_pStep2And3) {
        CreateStepPage(step, [&] {
          m_pStep2And3 = new CSiFuTiaoShiStep2And3;
          return make(m_pStep2And3, CSiFuTiaoShiStep2And3::kTemplate);
        });
      }
      // Both steps show the one page.
      if (m_pStep2And3) {
        // If step 3 is opened first, step 2 gets the page here too, and OnBtnClickStep2 then finds
        // its pPage set.
        for (int shared : {kSharedFirst, kSharedSecond})
          if (tagFastDebugInfo* s = Step(shared)) s->pPage = m_pStep2And3;
      }
      break;
    case 3: CreateStepPage(step, [&] { return make(new CSiFuTiaoShiStep_4, kTemplate); }); break;
    case 4: CreateStepPage(step, [&] { return make(new CSiFuTiaoShiStep_5, kTemplate); }); break;
    case 5: CreateStepPage(step, [&] { return make(new CSiFuTiaoShiStep_6, kTemplate); }); break;
    default: break;
  }
}

LRESULT CSiFuTiaoShi::OnBtnClickEvent(UINT id, LONG unused) {
  if (m_pSkip) m_pSkip->setEnabled(true);
  auto* page = static_cast<CFastDebugPageBase*>(static_cast<QWidget*>(QueryFastDebugWnd()));
  // A negative answer keeps the user on the page: the base class does not see the click.
  if (page && page->BeforeLeave() < 0) return -1;
  CTrialRunBase::OnBtnClickEvent(id, unused);
  switch (id) {
    case kStepButtonBase + kSharedFirst: OnBtnClickStep2(); break;
    case kStepButtonBase + kSharedSecond: OnBtnClickStep3(); break;
    case kSkipButton: OnBtnSkipCurStep(); break;
    default: break;
  }
  return 0;
}

void CSiFuTiaoShi::OnBtnSkipCurStep() {
  if (!m_pStepBar) return;
  auto* page = static_cast<CFastDebugPageBase*>(static_cast<QWidget*>(QueryFastDebugWnd()));
  if (!page || page->CanSwitch() == 0)
    CMessageBoxService::Instance()->Show(this, page ? page->CannotSwitchMsg() : QString(), QString(), MB_OK);
  const int cur = m_pStepBar->m_nCurStep;
  const int count = StepCount();
  // With six steps this holds at index 4: the move below reaches the last step, where nothing is
  // left to skip. The next click enables the button again.
  if (cur == count - 2 && m_pSkip) m_pSkip->setEnabled(false);
  if (cur + 1 < count) GoToStep(cur + 1);
}

// Step 2 opens the shared page at the control mode code itself; step 3 opens it at the code
// NextCode gives after that one.
void CSiFuTiaoShi::OnBtnClickStep2() {
  if (StepCount() >= 2 && Step(kSharedFirst)->pPage && m_pStep2And3)
    m_pStep2And3->ShowCode(CSiFuTiaoShiStep2And3::kControlModeCode);
}

void CSiFuTiaoShi::OnBtnClickStep3() {
  if (m_pStep2And3) m_pStep2And3->ShowCode(m_pStep2And3->NextCode(CSiFuTiaoShiStep2And3::kControlModeCode));
}
