// CWNFastDebug: the commissioning wizard of a WN system (a cascade device of
// five bus modules: 1 hoist, 2 crowd, 3 return travel, 4 rectifier, 5 the
// auxiliary drive). Twelve steps: parameter source, circuit check, input
// power-on, no-load test, the motor steps (V/F run, identification, FVC run),
// the auxiliary drive's V/F run, the stop and power-down check, analog
// inputs, terminals and fieldbus. Its pages write the modules directly.
//
// The wizard owns its binding to the device: nothing of it outlives the
// wizard, and the binding is dropped when the project no longer has the
// device. Every start of a module goes through the wizard's run register;
// leaving a sub-page or a step in any way, closing the wizard and losing the
// link each send the matching stop (the rectifier's run of the no-load test
// carries the DC bus into the motor steps and is ended by the stop of step
// 8, the close or a link loss). Nothing restarts by itself.
//
// User-interface thread only.
#pragma once

#include <memory>

#include "trialrun/trialrunbase.h"
#include "winui/timers.h"

namespace trialrun {
class CWNModules;
}

class CWNFastDebug : public CTrialRunBase {
 public:
  static constexpr int kSteps = 12;
  static constexpr int kStepButtonHeight = 24;
  static constexpr UINT_PTR kWatchTimer = 1;

  CWNFastDebug(const QString& device, QWidget* parent);
  ~CWNFastDebug() override;

  // Binds the device: 1 when it is a WN system, else 0 (nothing bound).
  int InitDevInfo();
  void InitFastDebugInfo() override;
  void CreateFastDebugWnd(unsigned step) override;
  LRESULT OnBtnClickEvent(UINT id, LONG unused) override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Stops every run (a stop that does not get through is left with the
  // device's service), frees the pages, takes the wizard's codes off the
  // service's monitor and drops the binding (also on WM_CLOSE, destruction
  // and before the project frees the device); a second call does nothing.
  void CloseWizard();
  // The step the wizard's next and skip start from (follows the frame's).
  int StepIndex() const { return m_nCurStep; }
  trialrun::CWNModules& Modules() const { return *modules_; }
  // One watch of the link and the project (the watch timer's tick).
  void WatchLink();

 private:
  void Advance();
  // After anything that may have changed the shown step: the runs of the
  // step left are stopped and the wizard's index follows the frame.
  void StepChanged();

  std::unique_ptr<trialrun::CWNModules> modules_;
  int m_nStepCount = 0;
  int m_nCurStep = 0;
  int shown_ = 0;
  bool closed_ = false;
  int releaseHook_ = 0;  // CLogicManage's hook before the project frees the device
  win::CTimerSet timers_{this, [this](UINT_PTR id) {
                           if (id == kWatchTimer) WatchLink();
                         }};
};
