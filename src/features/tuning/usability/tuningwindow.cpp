/*
 * Finds a widget's tuning device by climbing from the widget itself through its parents to the
 * nearest ITuningWindow; without one the result is empty.
 */
#include "usability/tuningwindow.h"

#include <QWidget>

QString TuningDeviceOf(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (const auto* window = dynamic_cast<const ITuningWindow*>(w)) return window->TuningDevice();
  }
  return QString();
}
