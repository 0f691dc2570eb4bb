// The device of a tuning window. Every tuning window names the device it
// works on; the controls inside it read and write that device's values
// through the key map, and a control in no tuning window (or in one without
// a device) reaches no drive at all.
//
//   class CGainPage : public CDialog, public ITuningWindow {
//     QString TuningDevice() const override { return device_; }
//   };
#pragma once

#include <QString>

class QWidget;

class ITuningWindow {
 public:
  virtual ~ITuningWindow() = default;
  // The device name; empty when the window has none.
  virtual QString TuningDevice() const = 0;
};

// The device of the nearest tuning window among `w` and its parents; empty
// when there is none.
QString TuningDeviceOf(const QWidget* w);
