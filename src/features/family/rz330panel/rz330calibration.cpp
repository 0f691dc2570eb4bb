// The motor calibration dialogs: each run is a state machine on the
// dialog's step timer, so the dialog stays responsive; every ending that is
// not the drive's own result stops the shaft.
#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "rz330panel/rz330pages.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/msgbox.h"

namespace {

constexpr int kTextNoService = 845;
constexpr int kTextNoParams = 856;
constexpr int kTextStopFailed = 42415;
constexpr int kTextNotFinished = 42416;
constexpr int kTextStopped = 42417;
constexpr int kTextClose = 58121;

// kProgress serves the Init and Correct runs, kPoll only Init, and the two kUv phases only the
// UvBalance run. Step does nothing in kIdle.
enum Phase { kIdle, kProgress, kPoll, kUvFirst, kUvSecond };

}  // namespace

CMtCalibDlg::CMtCalibDlg(QWidget* parent, Kind kind, CDataSrvBase* srv, CFunCodeInterface* set,
                         const RZ330_TIMINGS& timings)
    : CDialog(parent), kind_(kind), srv_(srv), set_(set), timings_(timings) {}

// Quiet, because no message box should open from a dialog being destroyed; the stop commands are
// still written if a run is active.
CMtCalibDlg::~CMtCalibDlg() { StopRun(true); }

// The code that starts a run when 1 is written to it; StopRun writes 0 to the same code.
const char* CMtCalibDlg::CommandNumber() const {
  return kind_ == Kind::Init ? "H0D-03" : kind_ == Kind::Correct ? "H0D-08" : "H0D-12";
}

BOOL CMtCalibDlg::OnInitDialog() {
  const int caption = kind_ == Kind::Init ? 881 : kind_ == Kind::Correct ? 879 : 883;
  const int hint = kind_ == Kind::Init ? 882 : kind_ == Kind::Correct ? 878 : 884;
  const int start = kind_ == Kind::UvBalance ? 885 : 880;
  setWindowTitle(LanText(caption));
  SetDialogUnitSize(187, 94);
  hint_ = new QLabel(LanText(hint), this);
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  SetDlgCtrlID(hint_, kind_ == Kind::Init ? 4029 : kind_ == Kind::Correct ? 4030 : 4032);
  PlaceInDialogUnits(hint_, 7, 20, 173, 30);
  // UvBalance has no progress bar, so progress_ stays unset for it and the code shared by the
  // three kinds has to test the pointer.
  if (kind_ != Kind::UvBalance) {
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    SetDlgCtrlID(progress_, kind_ == Kind::Init ? 4028 : 4031);
    PlaceInDialogUnits(progress_, 19, 52, 148, 8);
    progress_->hide();
  }
  auto* b = new QPushButton(LanText(start), this);
  // With this id a click arrives as a command and ends in OnOK, which starts the run and leaves
  // the dialog open. The close button reaches OnCancel the same way.
  SetDlgCtrlID(b, IDC_OK);
  win::RouteClicksAsCommands(b);
  PlaceInDialogUnits(b, 33, 70, 55, 16);
  start_ = b;
  // A way out beside the start (a window without a frame has no other): it
  // stops a run as closing the window does.
  auto* close = new QPushButton(LanText(kTextClose), this);
  SetDlgCtrlID(close, IDC_CANCEL);
  win::RouteClicksAsCommands(close);
  PlaceInDialogUnits(close, 99, 70, 55, 16);
  return TRUE;
}

QString CMtCalibDlg::HintText() const { return hint_ ? hint_->text() : QString(); }
int CMtCalibDlg::Progress() const { return progress_ ? progress_->value() : 0; }
bool CMtCalibDlg::StartEnabled() const { return start_ && start_->isEnabled(); }

void CMtCalibDlg::OnOK() { Start(); }

void CMtCalibDlg::OnCancel() {
  // Stops the run before the dialog goes, while a failed stop command can still be reported to the
  // user.
  StopRun(false);
  CDialog::OnCancel();
}

void CMtCalibDlg::closeEvent(QCloseEvent* e) {
  StopRun(false);
  CDialog::closeEvent(e);
}

LRESULT CMtCalibDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CDialog::OnMessage(msg, wParam, lParam);
}

void CMtCalibDlg::Box(int text, UINT type) {
  RZ330Box(this, text, LanText(kind_ == Kind::Init ? 861 : kind_ == Kind::Correct ? 879 : 864), type);
}

bool CMtCalibDlg::WriteCommand(const char* number, unsigned value) {
  CFunCode* code = set_ ? set_->GetFunCodePtrByNum(QLatin1String(number)) : nullptr;
  if (!code || !srv_) return false;
  code->SetAmendValue(value);
  if (srv_->WriteFunCode(code, timings_.requestMs, true, true) != 0) return false;
  // The current value is updated only after the drive has accepted the write, so a failed write
  // leaves the last known value standing.
  code->SetCurValue(value);
  return true;
}

bool CMtCalibDlg::ReadCode(const char* number, unsigned* value) {
  CFunCode* code = set_ ? set_->GetFunCodePtrByNum(QLatin1String(number)) : nullptr;
  if (!code || !srv_) return false;
  // On failure *value is not touched, so callers must look at the return value before using it.
  if (srv_->ReadFunCode(code, timings_.requestMs, true) != 0) return false;
  *value = code->GetCurValue();
  return true;
}

void CMtCalibDlg::Start() {
  if (Running()) return;
  if (!srv_) return Box(kTextNoService, MB_OK | MB_ICONINFORMATION);
  if (!set_) return Box(kTextNoParams, MB_OK | MB_ICONINFORMATION);
  resultText_ = 0;
  step_ = 0;
  polls_ = 0;
  start_->setEnabled(false);
  if (kind_ == Kind::UvBalance) {
    unsigned state = 0;
    // The checks up to the start command only read, and result_ is not Running yet, so a refusal
    // ends through Finish without any stop command.
    if (!ReadCode("H30-00", &state)) return Finish(Result::Failed, 0, 869, false);
    // UvStateRefusal gives the number of the text that explains the refusal, or 0 when the state
    // allows the run.
    if (const int refusal = rz330::UvStateRefusal(state)) return Finish(Result::Failed, 0, refusal, false);
    unsigned h0d06 = 0;
    // A failed read of the function check ends the run: nothing turns then.
    if (!ReadCode("H0D-06", &h0d06)) return Finish(Result::Failed, 0, 873, false);
    if (h0d06 == 1) return Finish(Result::Failed, 0, 865, false);
    // Set before the command is written: Finish calls StopRun only while Running(), and a write
    // reported as failed must still be followed by the stop commands.
    result_ = Result::Running;
    if (!WriteCommand("H0D-12", 1)) return Finish(Result::Failed, 0, 866, true);
    phase_ = kUvFirst;
    timers_.SetTimer(kStepTimer, timings_.uvSettleMs);
    return;
  }
  hint_->hide();
  progress_->setValue(0);
  progress_->show();
  result_ = Result::Running;
  if (!WriteCommand(CommandNumber(), 1)) return Finish(Result::Failed, 0, kind_ == Kind::Init ? 852 : 857, true);
  phase_ = kProgress;
  // Each tick is one step of the bar. Init takes 100 ticks before the drive is asked, Correct
  // takes 99, so its bar gets to 100 only once the drive has answered.
  timers_.SetTimer(kStepTimer, kind_ == Kind::Init ? timings_.initStepMs : timings_.correctStepMs);
}

void CMtCalibDlg::OnTimer(UINT_PTR id) {
  if (id == kStepTimer && Running()) Step();
}

void CMtCalibDlg::Step() {
  switch (phase_) {
    case kProgress: {
      const int last = kind_ == Kind::Init ? 100 : 99;
      progress_->setValue(++step_);
      if (step_ < last) return;
      if (kind_ == Kind::Init) {
        phase_ = kPoll;
        // Setting the same timer id again replaces the progress interval with the polling
        // interval.
        timers_.SetTimer(kStepTimer, timings_.initPollMs);
        // The phase is already kPoll, so this call goes only one level deep. It counts as a poll:
        // with initPolls at 3 there is this look and two timed ones, and the run fails if the
        // third still reads nonzero.
        Step();  // the first look follows the progress at once
        return;
      }
      unsigned v = 0;
      if (!ReadCode("H0D-08", &v)) return Finish(Result::Failed, 0, 858, true);
      progress_->setValue(100);
      // 0 and 2 are the drive's own endings, so no stop is sent. Any other value means the run is
      // not over, and the shaft has to be stopped.
      if (v == 0) return Finish(Result::Succeeded, 0, 859, false);
      if (v == 2) return Finish(Result::Failed, 0, 860, false);
      return Finish(Result::Failed, 0, kTextNotFinished, true);
    }
    case kPoll: {
      unsigned v = 0;
      if (!ReadCode("H0D-03", &v)) return Finish(Result::Failed, 0, 848, true);
      if (v == 0) {
        progress_->setValue(100);
        return Finish(Result::Succeeded, 862, 0, false);
      }
      if (++polls_ >= static_cast<int>(timings_.initPolls)) return Finish(Result::Failed, 863, 0, true);
      return;
    }
    case kUvFirst:
      // The start command is written a second time after one settling interval; the balance is
      // read on the tick after that.
      if (!WriteCommand("H0D-12", 1)) return Finish(Result::Failed, 0, 866, true);
      phase_ = kUvSecond;
      return;
    case kUvSecond: {
      unsigned v = 0;
      if (!ReadCode("H01-32", &v)) return Finish(Result::Failed, 0, 866, true);
      // Both outcomes are results of a completed measurement, so the run ends without stop
      // commands and the verdict goes into the hint, not into a box.
      const bool within = rz330::UvBalanceWithin(v);
      return Finish(within ? Result::Succeeded : Result::Failed, within ? 867 : 868, 0, false);
    }
    default: return;
  }
}

void CMtCalibDlg::Finish(Result result, int hintText, int boxText, bool stopShaft) {
  // The timer and the phase are cleared first, because a message box further down runs its own
  // event loop, in which a tick could otherwise step the finished run.
  timers_.KillTimer(kStepTimer);
  phase_ = kIdle;
  if (stopShaft && Running()) StopRun(false);
  // Assigned after StopRun, which sets Stopped. StopRun also writes its own hint, and that one
  // stays when the caller passes only a box text.
  result_ = result;
  resultText_ = hintText ? hintText : boxText;
  if (progress_) progress_->hide();
  if (hintText) hint_->setText(LanText(hintText));
  hint_->show();
  start_->setEnabled(true);
  // Shown last, so the dialog behind the box is already in its final state with the start button
  // enabled.
  if (boxText) Box(boxText, MB_OK);
}

void CMtCalibDlg::StopRun(bool quiet) {
  // Makes repeated calls harmless: after a finished or stopped run, closing the dialog and then
  // destroying it writes nothing more to the drive.
  if (!Running()) return;
  timers_.KillTimer(kStepTimer);
  phase_ = kIdle;
  // Changed before the writes, so a call that comes in during them returns at the check above.
  result_ = Result::Stopped;
  // Both writes are tried, whatever the first gives.
  QStringList failed;
  if (!WriteCommand(CommandNumber(), 0)) failed << QLatin1String(CommandNumber());
  if (!WriteCommand("H0D-05", 0)) failed << QStringLiteral("H0D-05");
  if (hint_) {
    if (progress_) progress_->hide();
    hint_->setText(LanText(kTextStopped));
    hint_->show();
  }
  if (start_) start_->setEnabled(true);
  // One box names each code whose write failed, for example "H0D-03, H0D-05" when neither stop of
  // an Init run got through.
  if (!quiet && !failed.isEmpty())
    CMessageBoxService::Instance()->Show(this, LanText(kTextStopFailed).arg(failed.join(QStringLiteral(", "))),
                                         QString(), MB_OK | MB_ICONERROR, kTextStopFailed);
}
