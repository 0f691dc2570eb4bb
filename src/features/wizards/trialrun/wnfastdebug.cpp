#include "trialrun/wnfastdebug.h"

#include "fastdebugbutton.h"
#include "log/log.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"
#include "wnaccess.h"
#include "wnpages.h"
#include "wntexts.h"
#include "zelkcontrols/notify.h"

using namespace trialrun;

CWNFastDebug::CWNFastDebug(const QString& device, QWidget* parent)
    : CTrialRunBase(device, parent), modules_(std::make_unique<CWNModules>()) {
  setObjectName(QStringLiteral("CWNFastDebug"));
  m_rcStepBar = QRect(0, 0, 200, 900);
  modules_->Runs().onEnded = [](QObject* owner, bool linkLost) {
    if (auto* page = dynamic_cast<CWNPage*>(owner)) page->OnRunEnded(linkLost);
  };
  modules_->Runs().onStopRefused = [this](int module) {
    const QString text = LanText(kTextWnStopRefused).arg(module).arg(CWNRunRegister::kStopTries);
    CMessageBoxService::Instance()->Show(this, text, QString(), MB_OK | MB_ICONERROR, kTextWnStopRefused);
  };
  // Anything that frees the device's codes or its service ends the wizard
  // first: its stops are written (or left with the service) and the codes it
  // put into the service's monitor are taken off while they still exist.
  releaseHook_ = CSingleton<CLogicManage>::Instance()->AddReleaseHook([this](const QString& device) {
    if (device.isEmpty() || device == m_strDevice) CloseWizard();
  });
}

CWNFastDebug::~CWNFastDebug() {
  CloseWizard();
  if (releaseHook_ && CSingleton<CLogicManage>::Exists())
    CSingleton<CLogicManage>::Instance()->RemoveReleaseHook(releaseHook_);
}

int CWNFastDebug::InitDevInfo() { return modules_->Bind(m_strDevice); }

void CWNFastDebug::InitFastDebugInfo() {
  if (InitDevInfo() == 0) {
    CMessageBoxService::Instance()->Show(this, LanText(kTextWnBindFailed), QString(), MB_OK | MB_ICONWARNING,
                                         kTextWnBindFailed);
    return;
  }
  timers_.SetTimer(kWatchTimer, static_cast<UINT>(modules_->watchMs));
  CreateButtonSwitch();
  if (!m_pStepBar) return;
  m_pStepBar->ClearSteps();
  for (int k = 0; k < kSteps; ++k) m_pStepBar->AddStep(LanText(kTextWnStepFirst + k), QString(), 1);
  m_pStepBar->m_nButtonHeight = kStepButtonHeight;
  m_nStepCount = static_cast<int>(m_pStepBar->m_Steps.size());
}

void CWNFastDebug::CreateFastDebugWnd(unsigned step) {
  if (!modules_->Bound()) return;
  CWNModules* m = modules_.get();
  const auto make = [this](CFastDebugPageBase* page, int templateId) -> QWidget* {
    if (page->m_strDevice.isEmpty()) page->m_strDevice = m_strDevice;
    page->CreatePage(templateId, this);
    return page;
  };
  CreateStepPage(step, [&]() -> QWidget* {
    switch (step) {
      case 0: return make(new CWNParamSrc(m, m_strDevice), CWNParamSrc::kTemplate);
      case 1: return make(new WNCircleCheck_Step1(m), kTemplate);
      case 2: return make(new WNInputElec_Step2(m), kTemplate);
      case 3: return make(new WNVoidTest_Step3(m), kTemplate);
      case 4:
      case 5:
      case 7: return make(new CWNBasePage(m), kTemplate);
      case 6: return make(new CWNVFRunDlg(m, kWnAuxiliary), CWNVFRunDlg::kTemplate);
      case 8: return make(new CWNConvertDlg(m), CWNConvertDlg::kTemplate);
      case 9: return make(new CWNAnalogDlg(m), CWNAnalogDlg::kTemplate);
      case 10: return make(new CWNDigitDlg(m), CWNDigitDlg::kTemplate);
      case 11: return make(new CWNBusSetDlg(m, m_strDevice), CWNBusSetDlg::kTemplate);
      default: return make(new CFastDebugPageBase(), kTemplate);
    }
  });
}

void CWNFastDebug::Advance() {
  if (m_nStepCount <= 0) return;
  m_nCurStep = (m_nCurStep + 1) % m_nStepCount;  // after the last step the wizard starts again
  GoToStep(m_nCurStep);
}

LRESULT CWNFastDebug::OnBtnClickEvent(UINT id, LONG unused) {
  if (!m_pStepBar) return 0;
  if (id == static_cast<UINT>(kNextButton)) {
    auto* page = dynamic_cast<CFastDebugPageBase*>(StepPage(m_nCurStep));
    if (!page) {
      CMessageBoxService::Instance()->Show(this, LanText(kTextWnNoPage), QString(), MB_OK, kTextWnNoPage);
      return 0;
    }
    if (page->CanSwitch() == 0) return 0;
    Advance();
  } else if (id == static_cast<UINT>(kSkipButton)) {
    Advance();
  } else {
    CTrialRunBase::OnBtnClickEvent(id, unused);
  }
  StepChanged();
  return 0;
}

void CWNFastDebug::StepChanged() {
  if (!m_pStepBar) return;
  const int now = CurrentStep();
  if (now != shown_) {
    // Leaving a step stops what its page (or a sub-page of it) started.
    if (QWidget* left = StepPage(shown_)) modules_->Runs().StopWithin(left, false);
    shown_ = now;
    m_pStepBar->LayoutSteps();  // the bar shows the current step, however it was reached
  }
  if (now >= 0 && now < m_nStepCount) m_nCurStep = now;
}

LRESULT CWNFastDebug::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    CloseWizard();
    return 0;
  }
  const LRESULT r = CTrialRunBase::OnMessage(msg, wParam, lParam);
  if (msg == WM_FASTDEBUG_OPER) StepChanged();
  return r;
}

void CWNFastDebug::CloseWizard() {
  if (closed_) return;
  closed_ = true;
  timers_.KillTimer(kWatchTimer);
  if (modules_->Bound()) {
    // A stop that does not get through now is written by the device's
    // service once the module answers again.
    if (const int left = modules_->Runs().StopAll())
      CLog::Instance()->Info("WN wizard of %s closed: %d stop(s) left with the data service",
                             qUtf8Printable(m_strDevice), left);
  }
  FreeControls();  // the pages go while the binding they use is still there
  modules_->Release();
  if (releaseHook_ && CSingleton<CLogicManage>::Exists())
    CSingleton<CLogicManage>::Instance()->RemoveReleaseHook(releaseHook_);
  releaseHook_ = 0;
}

void CWNFastDebug::WatchLink() {
  if (closed_ || !modules_->Bound()) return;
  // The project dropped the device (or was closed): the binding goes with it.
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  IGetDeviceInfo* info = db ? db->CreateIGetDeviceInfo(m_strDevice) : nullptr;
  if (!info || info->GetDataSrv(m_strDevice) != modules_->DataSrv()) {
    CloseWizard();
    return;
  }
  modules_->Runs().Watch();
}
