/*
 * Drives a three-step tuning wizard: steps 1 and 2 share the jog page, step 3 shows the mode page
 * or, on request, the adjust page in its place. Clicks and window messages arrive in OnMessage,
 * and step changes end in RefeashToStep, which asks CheckBeforeStep for leave, swaps the pages and
 * then tells the jog page what the change means for limits and servo. OnInitDialog has to run
 * first, since it creates the pages and sets the rectangle they fill. Hiding, destroying or
 * deleting the dialog leads to StopAllMotion, so that no adaptation, jog or run outlives the view.
 */
#include "usability/topusibilitydlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHideEvent>
#include <QLabel>
#include <QUrl>
#include <chrono>
#include <thread>

#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "usability/usabilityapp.h"
#include "usability/usabilitylog.h"
#include "usability/usabilitymsgs.h"
#include "usability/usabilitytexts.h"
#include "usability/waitingdlg.h"
#include "win/paths.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {
constexpr int kTextChildFailed = 54578;
constexpr int kTextLimitsNotSet = 54579;
constexpr int kTextNoContinuousRun = 54580;
constexpr int kTextAdvice = 54581;
constexpr int kTextAdapting = 54582;
constexpr int kTextHelpTitle = 150;
constexpr int kTextHelpMissing = 185;
constexpr int kHelpPathKind = 7;
constexpr unsigned kStopPauseMs = 50;
constexpr COLORREF kWhiteFace = 0xFFFFFF;
constexpr COLORREF kBlackText = 0x000000;

void Say(QWidget* owner, int text) { MessageBoxLan(owner, text, MB_OK); }
}  // namespace

CTopUsibilityDlg::CTopUsibilityDlg(QWidget* parent) : CDialog(parent), m_jog(this), m_mode(this), m_adjust(this) {
  setWindowFlags(Qt::Widget);
  const CUsabilityApp& app = CUsabilityApp::Instance();  // the library's language, fixed at its first use
  auto button = [this, &app](int id, const QString& text, int x, int y, int w, int h) {
    auto* b = new CZelkButton(this, id, app.ResText(kTemplate, id, text));  // tells its clicks as commands
    PlaceInDialogUnits(b, x, y, w, h);
    return b;
  };
  button(kStep1, LanText(54583), 6, 30, 50, 20);
  button(kStep2, LanText(54584), 6, 56, 50, 20);
  button(kStep3, LanText(54585), 6, 82, 50, 20);
  auto* frame = new QLabel(this);
  SetDlgCtrlID(frame, kFrame);
  frame->setFrameShape(QFrame::Box);
  PlaceInDialogUnits(frame, 62, 6, 450, 410);
  // The frame only draws a border round the step pages: it lies below them
  // and lets every click through to them.
  frame->setAttribute(Qt::WA_TransparentForMouseEvents);
  frame->lower();
  button(kHelp, LanText(54586), 6, 390, 50, 20);
  button(kPrev, LanText(54587), 380, 420, 60, 18);
  button(kNext, LanText(54588), 450, 420, 60, 18);
  SetDialogUnitSize(520, 445);
  m_jog.hide();
  m_mode.hide();
  m_adjust.hide();
}

// The pages are members and still alive in this body, so they can be told to stop here. After an
// OnDestroy this is a repeat, which the jog page's own once-per-close flag absorbs.
CTopUsibilityDlg::~CTopUsibilityDlg() { StopAllMotion(CUsabilityJog::ExitPath::Close); }

void CTopUsibilityDlg::SetCurDevName(const QString& name) {
  m_strDevName = name;
  m_jog.SetCurDevName(name);
}

BOOL CTopUsibilityDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int id : {kStep1, kStep2, kStep3, kPrev, kNext})
    if (auto* b = dynamic_cast<CZelkButton*>(GetDlgItem(this, id))) b->SetBlueStyle();
  InitPNBtn(kHelp, QStringLiteral("Usibility_help.bmp"));
  if (QWidget* help = GetDlgItem(this, kHelp)) help->show();
  // With -1 as the current step none of the from/to rules in CheckBeforeStep match, so the first
  // RefeashToStep(1) below is let through.
  m_curStep = m_prevStep = -1;
  // The pages sit inside the border, with more room at the top: a frame of 400 by 300 leaves a
  // page area of 390 by 283.
  if (QWidget* frame = GetDlgItem(this, kFrame)) m_pageRect = frame->geometry().adjusted(5, 12, -5, -5);
  m_jog.SetCurDevName(m_strDevName);
  // The three results are stored first and combined afterwards; joining the calls with && would
  // skip the later pages once one had failed.
  const bool jogOk = m_jog.Create();
  const bool adjustOk = m_adjust.Create();
  const bool modeOk = m_mode.Create();
  m_bChildCreated = jogOk && adjustOk && modeOk;
  for (QWidget* page : std::initializer_list<QWidget*>{&m_jog, &m_adjust, &m_mode}) {
    page->setGeometry(m_pageRect);
    page->raise();
    page->hide();
  }
  // If a page could not be created this shows the failure text and leaves m_curStep at -1, so Prev
  // and Next do nothing afterwards.
  RefeashToStep(1);
  return TRUE;
}

void CTopUsibilityDlg::InitPNBtn(int id, const QString& bitmap) {
  auto* b = dynamic_cast<CZelkButton*>(GetDlgItem(this, id));
  if (!b) return;
  const QString path = CSingleton<CLogicManage>::Instance()->GetIconFolderPath() + bitmap;
  b->DeleteStateBitmaps();  // the states without a picture stay empty
  for (int state : {SKIN_NORMAL, SKIN_PRESSED, SKIN_FOCUS}) b->LoadStateBitmap(path, state);
  // Bitmap drawing is switched on only if the normal state's picture was loaded, so a missing file
  // leaves a button with its text instead of an empty picture.
  b->m_bUseBitmaps = b->m_stateBitmap[SKIN_NORMAL].isNull() ? FALSE : TRUE;
  b->SetShape(1);
  b->m_nBrushMode = 0;
  b->m_clrGradientFrom = b->m_clrGradientTo = kWhiteFace;
  b->m_clrRegular = b->m_clrHover = kBlackText;
  for (int state : {SKIN_NORMAL, SKIN_FOCUS, SKIN_PRESSED}) b->m_skin.m_clrText[state] = kBlackText;
  b->m_nTextMode = 4;  // the picture left of the text
  b->SetTextFont(QStringLiteral("Microsoft Sans Serif"));
  b->update();
}

void CTopUsibilityDlg::InitPrevNextBtn() {
  InitPNBtn(kPrev, QStringLiteral("Usibility_prev.bmp"));
  InitPNBtn(kNext, QStringLiteral("Usibility_next.bmp"));
}

void CTopUsibilityDlg::OnDestroy() {
  StopAllMotion(CUsabilityJog::ExitPath::Close);
  CDialog::OnDestroy();
}

void CTopUsibilityDlg::hideEvent(QHideEvent* e) {
  CDialog::hideEvent(e);
  // A spontaneous hide comes from the window system, for example when the window is minimized;
  // motion goes on then. A hide made by the program stops it.
  if (!e->spontaneous()) StopAllMotion(CUsabilityJog::ExitPath::Hide);
}

// A running self-adaptation outranks whatever the jog page reports, so callers see Adapting even
// though the servo is on as well.
CTopUsibilityDlg::Motion CTopUsibilityDlg::MotionState() const {
  if (m_adjust.GetSelfAdaptType() != 0) return Motion::Adapting;
  switch (m_jog.MotionState()) {
    case CUsabilityJog::State::Off: return Motion::Off;
    case CUsabilityJog::State::On: return Motion::On;
    case CUsabilityJog::State::Jogging: return Motion::Jogging;
    case CUsabilityJog::State::Running: return Motion::Running;
  }
  return Motion::Off;
}

// Stopping can send WM_GOTO_STEP back to this dialog and open message boxes, during which another
// hide or destroy may arrive. The flag makes such a nested call return at once. The adaptation is
// stopped before the jog page, because ExitMotion may take the servo away from under it.
void CTopUsibilityDlg::StopAllMotion(CUsabilityJog::ExitPath path) {
  if (stopping_) return;
  stopping_ = true;
  if (m_adjust.GetSelfAdaptType() != 0) StopSelfAdaptState(true);
  m_jog.ExitMotion(path);
  stopping_ = false;
}

void CTopUsibilityDlg::ServoEnableOff() {
  if (m_adjust.GetSelfAdaptType() != 0) StopSelfAdaptState(true);
  m_jog.OnBtnEnableOff();  // ends a jog and a run first
}

// Does not ask whether an adaptation is running: CheckBeforeStep also calls it with type 0 when
// step 3 is left, to reset the mode page's controls.
void CTopUsibilityDlg::StopSelfAdaptState(bool immediate) {
  m_mode.EnableConfigControls(0);
  m_adjust.StopSelfAdapt(immediate);
}

// Returns 0 to allow the change and 1 to refuse it. The same step is refused without a message,
// which makes a repeated request for the current step harmless. This is more than a test: leaving
// step 3 also stops the adaptation and the adjust page's reading.
int CTopUsibilityDlg::CheckBeforeStep(int from, int to) {
  if (from == to) return 1;
  // The jog page answers 1 when both limit fields hold the same text, as after a reset when both
  // show 0; step 2 would then have no travel to run in.
  if (from == 1 && to == 2 && m_jog.Check2F14And2F16State()) {
    Say(this, kTextLimitsNotSet);
    return 1;
  }
  // Step 3 cannot be reached straight from step 1, whatever the limits are: it needs the
  // continuous run that is started in step 2.
  if (from == 1 && to == 3) {
    Say(this, kTextLimitsNotSet);
    return 1;
  }
  if (from == 2 && to == 3) {
    // -1 means that no continuous run is going on, -2 that its distance, speed, ramp or wait lies
    // outside the bounds for step 3.
    const int r = m_jog.CheckIfStep3();
    if (r == -1) {
      Say(this, kTextNoContinuousRun);
      return 1;
    }
    if (r == -2) {
      Say(this, kTextAdvice);
      return 1;
    }
    return 0;
  }
  if (to == 3) return 0;  // the first step may be step 3
  // The user has to end an adaptation before leaving step 3. WM_GOTO_STEP gets past this by
  // stopping the adaptation before it asks for the step.
  if (from == 3) {
    if (m_adjust.GetSelfAdaptType() != 0) {
      Say(this, kTextAdapting);
      return 1;
    }
    StopSelfAdaptState(false);
  }
  m_adjust.StopReadAdFuncCode();
  return 0;
}

// Returns false with nothing switched when the step is out of range, refused, or the pages are
// missing. The jog page is hidden for step 3 but not stopped, as its run has to go on there.
bool CTopUsibilityDlg::RefeashToStep(int step) {
  if (step < 1 || step > 3) return false;
  if (CheckBeforeStep(m_curStep, step) != 0) return false;
  if (!m_bChildCreated) {
    Say(this, kTextChildFailed);
    return false;
  }
  m_mode.hide();
  m_adjust.hide();
  if (step == 3) {
    m_jog.hide();
    m_mode.show();
  } else {
    m_jog.show();
    m_jog.GoStep(step);
  }
  // The new step is recorded before the jog page is called below. On 3 to 1 OnBtnEnableOff sends
  // WM_GOTO_STEP 1 back to this dialog; with m_curStep already 1 that request is refused as the
  // same step, and the recursion ends.
  m_prevStep = m_curStep;
  m_curStep = step;
  const int ids[] = {kStep1, kStep2, kStep3};
  for (int i = 0; i < 3; ++i)
    if (QWidget* b = GetDlgItem(this, ids[i])) b->setEnabled(i + 1 != step);
  if (QWidget* prev = GetDlgItem(this, kPrev)) prev->setVisible(step != 1);
  if (QWidget* next = GetDlgItem(this, kNext)) next->setVisible(step != 3);
  UsabilityLog()->Write("CTopUsibilityDlg::RefeashToStep %d -> %d", m_prevStep, m_curStep);
  // 1 to 2 fixes the limits, 2 to 1 opens them again but keeps their values, and 3 to 1 switches
  // off a servo that is still on. 3 to 2 needs nothing, since limits and run are as step 2 left
  // them.
  if (m_prevStep == 1 && step == 2) m_jog.OnBntSetLimitPos();
  else if (m_prevStep == 2 && step == 1) m_jog.KeepChangeLimitPos();
  else if (m_prevStep == 3 && step == 1 && m_jog.MotionState() != CUsabilityJog::State::Off) m_jog.OnBtnEnableOff();
  return true;
}

void CTopUsibilityDlg::OnHelp() {
  QString folder;
  if (!m_strDevName.isEmpty()) {
    if (IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface()) {
      if (IGetDeviceInfo* info = db->CreateIGetDeviceInfo(m_strDevName))
        folder = info->GetNodePath(kHelpPathKind, m_strDevName, -1);
    }
  }
  const QString path = win::ResolvePath(folder + "\\FunctionHelp\\Usibility.chm");
  const QFileInfo file(path);
  // An empty folder is tested on its own, because the path built from it is not empty and could
  // still name some file.
  if (folder.isEmpty() || !file.isFile()) {
    MessageBoxLan(this, kTextHelpMissing, MB_OK);
    return;
  }
  const QString title = usability::Text(kTextHelpTitle);
  // A visible window of this application that already bears the help title is brought to the
  // front, and the document is not opened again.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == title) {
      w->showNormal();
      w->raise();
      w->activateWindow();
      return;
    }
  }
  // Only a local document is handed to the desktop, never a program.
  if (!file.isExecutable()) QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void CTopUsibilityDlg::ButtonAction(int id) {
  switch (id) {
    case kStep1: RefeashToStep(1); break;
    case kStep2: RefeashToStep(2); break;
    case kStep3: RefeashToStep(3); break;
    case kHelp: OnHelp(); break;
    case kPrev:
      if (m_curStep == 2) RefeashToStep(1);
      else if (m_curStep == 3) RefeashToStep(2);
      break;
    case kNext:
      if (m_curStep == 1) RefeashToStep(2);
      else if (m_curStep == 2) RefeashToStep(3);
      break;
    default: break;
  }
}

LRESULT CTopUsibilityDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Marked before the action runs, so that the button-up message of the same click is
      // swallowed even if it arrives while the action is still showing a message box.
      pendingUp_[id] = true;
      ButtonAction(id);
      return 0;
    }
    case WM_ZELK_BUTTON_UP: {
      // One click arrives as its command and this message: it acts once.
      const int id = static_cast<int>(wParam);
      if (pendingUp_[id]) {
        pendingUp_[id] = false;
        return 0;
      }
      // No command came before this button-up, so it stands for the click itself.
      ButtonAction(id);
      return 0;
    }
    case WM_GOTO_STEP:
      // A servo off returns to step 1; a self-adaptation cannot go on without it.
      if (m_curStep == 3 && m_adjust.GetSelfAdaptType() != 0) StopSelfAdaptState(true);
      RefeashToStep(static_cast<int>(wParam));
      return 0;
    // With wParam 1 the motion is ended here as well; the jog page's state check sends 0 and
    // switches its servo off itself afterwards.
    case WM_STOP_SELFADAPT_STATE:
      if (m_adjust.GetSelfAdaptType() != 0) {
        StopSelfAdaptState(false);
        m_adjust.StopReadAdFuncCode();
      }
      if (wParam == 1 && m_jog.MotionState() != CUsabilityJog::State::Off)
        m_jog.ExitMotion(CUsabilityJog::ExitPath::Close);
      // Blocks the handling thread, so a sender that waits for the result goes on only after the
      // 50 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(kStopPauseMs));
      return 0;
    case WM_SHOW_ADJUST_DLG:
      // The jog page needs no hiding here, as step 3 has hidden it already. The adaptation type is
      // set before the reading starts.
      m_mode.hide();
      m_adjust.setGeometry(m_pageRect);
      m_adjust.show();
      m_adjust.SetSelfAdapt(static_cast<int>(wParam));
      m_adjust.StartReadAdFuncCode();
      return 0;
    case WM_STOP_2F28_TIMER: m_jog.StopCheckH2F28(); return 0;
    default: return CDialog::OnMessage(msg, wParam, lParam);
  }
}
