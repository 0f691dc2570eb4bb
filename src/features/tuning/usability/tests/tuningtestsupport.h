// What the tests of the tuning controls share: a dialog that is a tuning
// window of a device, scripted message boxes, waits on conditions, and the
// pictures left in build/test-output.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QWidget>
#include <functional>

#include "eventwait.h"
#include "usability/tuningwindow.h"
#include "winui/dialog.h"
#include "winui/msgbox.h"

namespace tuningtest {

// A dialog of the tuning pages for one device (empty: none).
class TuningDialog : public CDialog, public ITuningWindow {
 public:
  explicit TuningDialog(const QString& device = QString()) : device_(device) {}
  QString TuningDevice() const override { return device_; }
  void SetDevice(const QString& device) { device_ = device; }

 private:
  QString device_;
};

inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) { return zelktest::WaitUntil(done, ms); }

inline QString OutputPath(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

// The message boxes shown since the service was reset.
inline std::vector<tagShownMessageBox> Boxes() { return CMessageBoxService::Instance()->Shown(); }

inline void ScriptBoxes() {
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
}

}  // namespace tuningtest
