// The usability wizard as the tests drive it: short periods for its jog page,
// its jog buttons and its gain page, and the jog rows of a quick jog on the
// simulated servo.
#pragma once

#include "drivesim/drivesim.h"
#include "drivesim/servotuning.h"
#include "usability/adjustmentdlg.h"
#include "usability/topusibilitydlg.h"
#include "usability/usabilityjog.h"
#include "usability/usabilityjogbutton.h"

namespace usabilitytest {

constexpr unsigned kKeepAliveMs = 150;
constexpr int kJogRampMs = 100;  // per 1000 rpm
constexpr int kJogSpeedRpm = 300;

// The jog page's short periods; its state check keeps its own.
inline CUsabilityJog::Timings QuickJogTimings() {
  CUsabilityJog::Timings t;
  t.keepAliveMs = kKeepAliveMs;
  t.trackMs = 10;
  t.heartbeatWaitMs = 5;
  t.offlinePauseMs = 10;
  t.pauseSettleMs = 10;
  t.pauseReadMs = 5;
  t.limitPauseMs = 10;
  return t;
}

// `jog` for the wizard's jog page, short periods for its jog buttons and its gain page.
inline void SetQuickPeriods(CTopUsibilityDlg& wizard, const CUsabilityJog::Timings& jog = QuickJogTimings()) {
  wizard.JogPage().SetTimings(jog);
  CUsabilityJogButton::Timings b;
  b.pollMs = 10;
  for (CUsabilityJogButton* button : {wizard.JogPage().m_jogForward, wizard.JogPage().m_jogReverse})
    button->SetTimings(b);
  CAdjustmentDlg::Timings a;
  a.refreshMs = 300;
  a.judgeMs = 100;
  a.adaptDisplayMs = 300;
  a.rigidityMs = 200;
  a.settleMs = 10;
  a.monitorMs = 20;
  a.passPauseMs = 20;
  wizard.GainPage().SetTimings(a);
}

// The rows the pages read, in the servo's model: a quick jog and a run that
// self-adaptation accepts.
inline bool SetQuickRows(drivesim::CDriveSim& line) {
  namespace jr = drivesim::jogreg;
  return line.Model().SetValue(jr::kJogSpeed, kJogSpeedRpm) && line.Model().SetValue(jr::kJogRamp, kJogRampMs) &&
         line.Model().SetValue(jr::kDistance, 10000) && line.Model().SetValue(jr::kRunSpeed, 400) &&
         line.Model().SetValue(jr::kRunRamp, 100) && line.Model().SetValue(jr::kWait, 100);
}

}  // namespace usabilitytest
