// CScopeTQ210API: how a page hosts the oscilloscope of a TQ210Plus inverter
// (or an RZ250 servo): the page fills a SCOPE_DEVICE for its device, makes
// the window in its rectangle, then sizes, shows and repaints it, and the
// window goes (every thread joined) with the facade.
//
//   CScopeTQ210API scope;
//   if (scope.CreateOscWnd(rect, page, &device, device.name)) scope.ShowWnd(1);
#pragma once

#include <QRect>
#include <QString>

#include "scopebase/scopedevice.h"
#include "scopebase/scopefacade.h"
#include "scopebase/tq210wnd.h"

class QWidget;

class CScopeTQ210API : public CScopeFacadeAPI<CScopeTQ210Wnd> {
 public:
  // Every window of the library made from now on runs as a simulator.
  void EnableSimulator();
  int CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                   const TQ210_TIMINGS& timings = TQ210_TIMINGS());
};

// False once EnableSimulator was called: the library's windows run without a drive.
bool ScopeTQ210DeviceMode();
// The trigger settings the library's trigger dialog remembers.
FAM_TRIG_MEMORY& ScopeTQ210TrigMemory();
