#include "page_trialrun.h"

#include <algorithm>

#include "textbank/lanservices.h"
#include "trialrun/sifutiaoshi.h"
#include "zelkcontrols/zelkbutton.h"

namespace {
constexpr int kTextFinish = 41810;
const QRect kFinishPlace(40, 440, 120, 30);  // below the wizard's skip button, in the wizard's coordinates
}  // namespace

CPage_TrialRun::CPage_TrialRun() = default;

CPage_TrialRun::~CPage_TrialRun() { DestroyPageCtrls(); }

void CPage_TrialRun::CreatePageCtrls() {
  SetHeaderBand(false);  // the wizard fills the page
  wizard_ = new CSiFuTiaoShi(DeviceName(), this);
  wizard_->Create();
  wizard_->setGeometry(PageRect());
  wizard_->show();
  finish_ = new CZelkButton(this, kFinishButton, LanText(kTextFinish));
  finish_->setGeometry(kFinishPlace.translated(PageRect().topLeft()));
  finish_->SetBlueStyle();
  QObject::connect(finish_, &QPushButton::clicked, this, [this] { Finish(); });
  wizard_->SetStepChangedHandler([this](int step) { OnStepChanged(step); });
  OnStepChanged(wizard_->CurrentStep());
}

void CPage_TrialRun::ResizePageCtrls() {
  if (!wizard_) return;
  // At least the page's room, and always every shown control of the wizard
  // (its steps are laid out at fixed places): a lower window scrolls to them.
  const QRect r = PageRect();
  QRect controls;
  for (const QWidget* w : wizard_->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->isVisibleTo(wizard_)) continue;
    controls |= QRect(w->mapTo(wizard_, QPoint(0, 0)), w->size());
  }
  const QRect place(r.topLeft(),
                    QSize(std::max(r.width(), controls.right() + 1), std::max(r.height(), controls.bottom() + 1)));
  wizard_->setGeometry(place);
  if (place.size() != r.size()) SetPageExtent(place.right() + 1, place.bottom() + 1);
  if (finish_) {
    finish_->setGeometry(kFinishPlace.translated(PageRect().topLeft()));
    finish_->raise();
  }
}

void CPage_TrialRun::OnStepChanged(int step) {
  if (!finish_ || !wizard_) return;
  ResizePageCtrls();  // the new step's controls in the page's extent
  finish_->setVisible(step == wizard_->StepCount() - 1);
  finish_->raise();
}

void CPage_TrialRun::Finish() {
  if (!wizard_) return;
  SendMessage(HWND(wizard_->StepPage(wizard_->StepCount() - 1)), WM_FASTDEBUG_OPER, kFinishOperation, 0);
}

void CPage_TrialRun::DestroyPageCtrls() {
  if (wizard_) {
    wizard_->SetStepChangedHandler(nullptr);
    SendMessage(HWND(wizard_), WM_CLOSE, 0, 0);
    delete wizard_;
    wizard_ = nullptr;
  }
  delete finish_;
  finish_ = nullptr;
}
