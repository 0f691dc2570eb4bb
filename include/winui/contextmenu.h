// Context menus in the workbench's windows. The main frame takes every
// context-menu request of its widgets (a right click opens no menu), except
// in the controls that bring menus of their own (the device tree, the
// monitored-code list, the parameter grid): they mark themselves with
// OfferContextMenu, and requests inside them reach them.
#pragma once

#include <QWidget>

namespace win {

inline constexpr char kOwnContextMenuProperty[] = "zelkOwnContextMenu";

// Marks `w`: context-menu requests inside it (its viewport included) reach it.
inline void OfferContextMenu(QWidget* w) {
  if (w) w->setProperty(kOwnContextMenuProperty, true);
}

// True when `w` or one of its parents up to its window was marked.
inline bool OffersContextMenu(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget()) {
    if (p->property(kOwnContextMenuProperty).toBool()) return true;
  }
  return false;
}

}  // namespace win
