// Short periods for the family pages and a look-up the parameter-list tests
// share: their tests then wait on conditions in tens of milliseconds.
#pragma once

#include <QTreeView>
#include <QWidget>

#include "page_devicehome.h"
#include "page_faultlog.h"

namespace shelltest {

// The drive-system home page and its topology view.
inline void QuickDriveHomeTimings() {
  tagDriveHomeTimings home;
  home.cycleMs = 50;
  home.gapMs = 1;
  home.oscGapMs = 5;
  tagTopoTimings topo;
  topo.periodMs = 100;
  CPage_13::SetTimings(home, topo);
}

// The Kelq rack's home page and its fault log.
inline void QuickKelqTimings() {
  kelq::tagKelqTimings home;
  home.refreshMs = 30;
  home.sweepMs = 20;
  home.gapMs = 1;
  home.readMs = 300;
  home.nameplateMs = 300;
  home.commandMs = 300;
  CPage_13::SetKelqTimings(home);
  kelqlog::tagReadTimings log;
  log.requestMs = 300;
  log.notReadyPauseMs = 5;
  CPage_20::SetTimings(log);
}

// The grid a parameter list shows (its visible tree view), or null.
inline QTreeView* VisibleGrid(QWidget* list) {
  QTreeView* grid = nullptr;
  if (!list) return nullptr;
  for (QTreeView* v : list->findChildren<QTreeView*>()) {
    if (v->isVisible()) grid = v;
  }
  return grid;
}

}  // namespace shelltest
